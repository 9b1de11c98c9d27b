// The platform layer's test switches (a stand-in effective user, elevation and restart commands)
// work inside a sandbox root owns and nowhere else: on a real system, or in a sandbox another
// user could change, no variable makes a root process run a command of the user's choosing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/MachineRestart.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;
using zavro::test::FileExists;

TEST(PlatformSwitchesTest, HonouredOnlyInASandboxRootOwns) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    zavro::test::TestSandbox sandbox;
    zavro::test::TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    // The restart goes to a systemctl of ours, so that an ignored switch restarts nothing.
    const std::string systemctl = folder.Child("bin/systemctl");
    ASSERT_TRUE(
        zavro::test::WriteFile(systemctl, "#!/bin/sh\ntouch '" + folder.Child("systemctl-ran") + "'\n"));
    ::chmod(systemctl.c_str(), 0755);
    sandbox.SetEnv("PATH", folder.Child("bin") + ":/usr/bin:/bin");
    const std::string switched = folder.Child("switch-ran");
    sandbox.SetEnv("ZAVRO_REBOOT", "touch '" + switched + "'");
    sandbox.SetEnv("ZAVRO_ELEVATE", "touch '" + switched + "'");
    sandbox.SetEnv("ZAVRO_EUID", "1000");

    const std::string theirs = folder.Child("theirs");
    std::filesystem::create_directories(theirs);
    auto account = zavro::test::SecondAccount();
    if (account) zavro::test::GiveTo(*account, theirs);

    struct Place {
        const char* name;
        std::optional<std::string> root;
        bool honoured;
    };
    std::vector<Place> places = {{"a sandbox root owns", sandbox.root(), true},
                                 {"the real system", std::nullopt, false}};
    if (account) places.push_back({"a sandbox the other account owns", theirs, false});
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        sandbox.SetEnv("ZAVRO_ROOT", place.root);
        std::filesystem::remove(switched);
        std::filesystem::remove(folder.Child("systemctl-ran"));

        EXPECT_EQ(IsProcessElevated(), !place.honoured) << "ZAVRO_EUID";
        const std::vector<std::string> command = ElevationCommand("/opt/x/zavro-setup", {});
        EXPECT_EQ(!command.empty() && command.front() == "/bin/sh", place.honoured) << "ZAVRO_ELEVATE";
        EXPECT_EQ(RestartMachine(), ERROR_SUCCESS);
        EXPECT_EQ(FileExists(switched), place.honoured) << "ZAVRO_REBOOT";
        EXPECT_EQ(FileExists(folder.Child("systemctl-ran")), !place.honoured) << "systemctl reboot";
    }
}

}  // namespace
