// Restart and failure outcomes, and the log the setup program reads after a failure.

#include <filesystem>
#include <fstream>

#include "ProductPackageSupport.h"
#include "platform/InstanceLock.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ProductPackageTest, RestartOutcomeInstallsAndAsksForARestart) {
    const auto run = Install(Package(), "restart");
    EXPECT_EQ(run.exitCode, kStatusRestart);
    EXPECT_TRUE(fs::exists(InstallDir() + "/ZAVROUninstall"));
    EXPECT_EQ(MachineString("Software\\VODUZad", "INSTALLDIR"), InstallDir());
    const std::string log = LogText();
    EXPECT_NE(log.find("The machine needs a restart"), std::string::npos) << log;
    EXPECT_NE(log.find("MainEngineThread is returning 3010"), std::string::npos) << log;
}

// A failure at the end of every step leaves nothing behind, and the log explains it.
TEST_F(ProductPackageTest, AFailureAtAnyStepLeavesNothingInstalled) {
    for (const char* outcome : {"fail:StageFiles", "fail:StopServices", "fail:InstallFiles",
                                "fail:WriteRegistryValues", "fail:StartServices", "fail"}) {
        SCOPED_TRACE(outcome);
        const auto run = Install(Package(), outcome);
        EXPECT_EQ(run.exitCode, kStatusFailure);
        ExpectNothingInstalled();
        EXPECT_FALSE(fs::exists(ConfigFolder()));
        const std::string log = LogText();
        const std::string error = ErrorBeforeReturnValue3(log);
        EXPECT_EQ(error.rfind("Error 1603. ZAVRO could not be installed: ", 0), 0u) << log;
        EXPECT_NE(log.find("Rollback: done."), std::string::npos) << log;
        EXPECT_NE(log.find("MainEngineThread is returning 1603"), std::string::npos);
    }
}

TEST_F(ProductPackageTest, ADamagedOrEmptyPackageFailsWithItsReason) {
    // A download cut short and one altered in transit, then the bare installer program.
    const std::string bytes = ReadFile(Package());
    const std::string cut = m_sandbox.scratch() + "/ZAVROSetup-cut";
    WriteFile(cut, bytes.substr(0, bytes.size() - 1000));
    std::string flippedBytes = bytes;
    flippedBytes[bytes.size() - 64 - 20] ^= 0x55;  // inside the payload, before the trailer
    const std::string flipped = m_sandbox.scratch() + "/ZAVROSetup-flipped";
    WriteFile(flipped, flippedBytes);
    const std::pair<std::string, const char*> cases[] = {
        {cut, "carries no product"},
        {flipped, "SHA-256 digest does not match"},
        {BuildDir() + "/bin/product-installer", "carries no product"},
    };
    for (const auto& [package, reason] : cases) {
        SCOPED_TRACE(package);
        fs::permissions(package, fs::perms::owner_all);
        EXPECT_EQ(Install(package).exitCode, kStatusFailure);
        const std::string error = ErrorBeforeReturnValue3(LogText());
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        ExpectNothingInstalled();
    }
}

TEST_F(ProductPackageTest, OneInstallationAtATime) {
    uint32_t error = 0;
    auto held = platform::InstanceLock::Acquire("Global\\ZAVROProductInstaller", &error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(Install(Package()).exitCode, 1618 & 0xFF);
    EXPECT_NE(ErrorBeforeReturnValue3(LogText()).find("Error 1618. Another installation or removal of ZAVRO"),
              std::string::npos)
        << LogText();
    ExpectNothingInstalled();
    held.reset();
    EXPECT_EQ(Install(Package()).exitCode, 0);
}

TEST_F(ProductPackageTest, ThePreviousLogGivesWayToTheNewOne) {
    ASSERT_EQ(Install(Package(), "fail").exitCode, kStatusFailure);
    ASSERT_EQ(Install(Package()).exitCode, 0);
    // The setup program reports the first failure in the log: it must not find the earlier run's.
    EXPECT_EQ(LogText().find("Return value 3."), std::string::npos);
}

// The setup program runs the package in another current folder than its own, and finds the log
// by the same full path.
TEST_F(ProductPackageTest, APackageNamedWithA4AfterItsFirstFullStopLogsInTheTemporaryFolderToo) {
    const std::string package = m_sandbox.scratch() + "/ZAVROSetup-5.4.0";
    fs::copy_file(Package(), package);
    const std::string folder = m_sandbox.scratch() + "/cwd";
    fs::create_directories(folder);
    const auto previous = fs::current_path();
    fs::current_path(folder);
    const auto run = Install(package, "fail");
    fs::current_path(previous);
    EXPECT_EQ(run.exitCode, kStatusFailure);
    EXPECT_NE(ReadFile(m_sandbox.root() + "/tmp/CaldornZAVROInstaller.log").find("Return value 3."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/CaldornZAVROInstaller.log"));
    EXPECT_FALSE(fs::exists(m_sandbox.root() + "/tmp/OstrelZAVROInstaller.log"));
}

}  // namespace
}  // namespace zavro::test
