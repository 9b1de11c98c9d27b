// The installed product's incompatibility library, given its data file in the install folder the
// running service reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <list>

#include "ServiceFixture.h"
#include "service/IncompatibleCheck.h"
#include "service/ServerConnection.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

// The library is found by name (the current folder has no Definitions folder), so its data file is
// the one directly in the install folder; without the service's answer the path is relative and
// the current folder's file is read instead. (A setup program without administrator rights, as in
// update mode: with them, the install folder is the only place the library may come from.)
TEST_F(ServiceTest, IncompatibleProgramsAreCheckedWithTheServicesInstallFolder) {
    m_sandbox.SetEnv("ZAVRO_EUID", "1000");
    const std::string install = m_sandbox.root() + "/opt/ZAVRO";
    std::filesystem::create_directories(m_sandbox.root() + "/opt/sophos-av");
    ASSERT_TRUE(WriteFile(install + "/incompats.dat", "[Sophos Anti-Virus]\npath = /opt/sophos-av\n"));
    ASSERT_TRUE(WriteFile(m_sandbox.scratch() + "/incompats.dat", "[Wrong File]\npath = /opt/sophos-av\n"));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_sandbox.scratch());

    std::list<std::string> withoutService;
    {
        CServerConnectionInstance connection;  // the service is not running
        EXPECT_TRUE(ClientUtils::CheckForIncompatibles(withoutService));
    }
    StartService();
    std::list<std::string> list{"Norton 360"};
    {
        CServerConnectionInstance connection;
        EXPECT_TRUE(ClientUtils::CheckForIncompatibles(list));
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(withoutService, std::list<std::string>{"Wrong File"});
    EXPECT_EQ(list, (std::list<std::string>{"Norton 360", "Sophos Anti-Virus"}));
}

}  // namespace
}  // namespace zavro::test
