// The product's service runs as root from its install folder: a folder another account could
// change, or one below such a folder, is refused before anything is installed.

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "ProductPackageSupport.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ProductPackageTest, AnInstallFolderAnotherAccountCanChangeIsRefused) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    const std::string company = m_sandbox.root() + "/opt/Ostrel Software";
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a folder above it belongs to the other account",
         [&] {
             fs::create_directories(company);
             GiveTo(*account, company);
         }},
        {"a folder above it is open to every user",
         [&] {
             fs::create_directories(company);
             ::chmod(company.c_str(), 0777);
         }},
        {"the folder itself belongs to the other account",
         [&] {
             fs::create_directories(InstallDir());
             GiveTo(*account, InstallDir());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_sandbox.root() + "/opt");
        c.arrange();
        const auto run = Install(Package());
        EXPECT_EQ(run.exitCode, kStatusFailure) << LogText();
        const std::string line = ErrorBeforeReturnValue3(LogText());
        EXPECT_NE(line.find("is not protected from other users"), std::string::npos) << line;
        EXPECT_FALSE(fs::exists(InstallDir() + "/tqamd"));
        EXPECT_FALSE(fs::exists(m_sandbox.root() + "/etc/systemd/system/tqamd.service"));
    }
    // The same package installs once the folders are root's again.
    fs::remove_all(m_sandbox.root() + "/opt");
    const auto run = Install(Package());
    EXPECT_EQ(run.exitCode, 0) << LogText();
}

}  // namespace
}  // namespace zavro::test
