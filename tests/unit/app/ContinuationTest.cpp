// The restart continuation: its command line, the RunOnce value and the autostart entry, and
// zavro-runonce running it once at the "next logon".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/RestartContinuation.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/Sanitizer.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::app;

using namespace zavro::platform;
using zavro::test::ReadFile;
using zavro::test::WriteFile;

// The command is the program path plus /Finish, with /u added for an update. For an update the old
// vendor folder in the path is renamed, as the rows show; a plain finish keeps the path as given.
TEST(ContinuationCommandTest, FinishAndUpdateOptionsAndTheRenamedFolder) {
    const struct {
        const char* path;
        bool update;
        const char* command;
    } cases[] = {
        {"/opt/Ostrel Software/ZAVRO/zavro-setup", false, "/opt/Ostrel Software/ZAVRO/zavro-setup /Finish"},
        {"/opt/Ostrel Software/ZAVRO/zavro-setup", true, "/opt/Ostrel Software/ZAVRO/zavro-setup /Finish /u"},
        {"/opt/Caldorn Software/ZAVRO/zavro-setup", true,
         "/opt/Ostrel Software/ZAVRO/zavro-setup /Finish /u"},
        {"/opt/Caldorn Software/ZAVRO/zavro-setup", false, "/opt/Caldorn Software/ZAVRO/zavro-setup /Finish"},
        {"/opt/Caldorn/ZAVRO/Caldorn-setup", true,
         "/opt/Ostrel Software/ZAVRO/Ostrel Software-setup /Finish /u"},
        {"/opt/Caldorn Software/Caldorn/setup", true, "/opt/Ostrel Software/Caldorn/setup /Finish /u"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildContinuationCommand(c.path, c.update), c.command) << c.path;
}

// An argument with a space or a dollar sign is double-quoted. Inside quotes a dollar sign gets a
// backslash, which the entry format doubles, and a percent sign is doubled.
TEST(DesktopExecLineTest, QuotingOfTheEntryFormat) {
    EXPECT_EQ(DesktopExecLine({"/usr/bin/zavro-runonce"}), "/usr/bin/zavro-runonce");
    EXPECT_EQ(DesktopExecLine({"env", "ZAVRO_ROOT=/tmp/a b", "/x/run"}),
              "env \"ZAVRO_ROOT=/tmp/a b\" /x/run");
    EXPECT_EQ(DesktopExecLine({"/a$b/100%"}), "\"/a\\\\$b/100%%\"");
}

class ContinuationTest : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }
    void TearDown() override { m_sandbox.reset(); }

    // The Exec line of the autostart entry, as a shell reads it (the entry's backslashes undone).
    std::string AutostartCommand() {
        std::ifstream entry(RunOnceAutostartPath());
        std::string line;
        while (std::getline(entry, line)) {
            if (line.rfind("Exec=", 0) != 0) continue;
            std::string command;
            for (size_t i = 5; i < line.size(); ++i) {
                // The first backslash of a pair is skipped and the second copied, so each pair
                // becomes one.
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') ++i;
                command += line[i];
            }
            return command;
        }
        return {};
    }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

TEST_F(ContinuationTest, NextLogonRunsTheContinuationOnce) {
    // The installer ran from the product's old folder; after the update it lives in the renamed one.
    const std::string scratch = m_sandbox->scratch();
    const std::string oldFolder = scratch + "/Caldorn Software/ZAVRO";
    const std::string newFolder = scratch + "/Ostrel Software/ZAVRO";
    std::filesystem::create_directories(oldFolder);
    std::filesystem::create_directories(newFolder);
    // zavro-runonce is linked into the old folder, so the entry points there, while the recording
    // script exists only in the new folder. A record therefore proves the renamed path was
    // started.
    std::filesystem::create_symlink(zavro::test::BuildProgram("zavro-runonce"), oldFolder + "/zavro-runonce");
    const std::string record = scratch + "/runs.txt";
    ASSERT_TRUE(WriteFile(newFolder + "/setup", "#!/bin/sh\necho \"$ZAVRO_ROOT $*\" >> '" + record + "'\n"));
    ::chmod((newFolder + "/setup").c_str(), 0755);

    // true asks for the update form, so the RunOnce value gets /Finish /u and the new folder.
    ASSERT_TRUE(WriteRestartContinuation(oldFolder + "/setup", true, "ZAVRO Setup"));
    RegistryKey runOnce;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKeyPath, runOnce), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(runOnce.QueryValue("ZAVRO Setup", value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.AsString(), newFolder + "/setup /Finish /u");

    // The logon: the autostart entry's command, with nothing of this test's environment but a shell
    // (and, in the sanitized run, the sanitizer's settings).
    const std::string command = AutostartCommand();
    ASSERT_EQ(command, "env ZAVRO_ROOT=" + m_sandbox->root() + " \"" + oldFolder + "/zavro-runonce\"");
    // env -i starts from an empty environment plus PATH, so ZAVRO_ROOT reaches the program only
    // through the entry's own env prefix.
    std::vector<std::string> logon = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin"};
    for (const std::string& variable : zavro::test::SanitizerVariables()) logon.push_back(variable);
    logon.insert(logon.end(), {"/bin/sh", "-c", command});
    auto run = zavro::test::RunProgramSeparately(logon);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Started ZAVRO Setup: " + newFolder + "/setup /Finish /u\n");
    // The script may still be running after zavro-runonce exits, so the record is polled up to 500
    // times at 10 ms, five seconds in all.
    for (int i = 0; i < 500 && ReadFile(record).empty(); ++i) ::usleep(10000);
    EXPECT_EQ(ReadFile(record), m_sandbox->root() + " /Finish /u\n");

    // Run once: the value and the autostart entry are gone, and another logon starts nothing.
    EXPECT_EQ(runOnce.QueryValue("ZAVRO Setup", value), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(RunOnceAutostartPath()));
    run = zavro::test::RunProgramSeparately({zavro::test::BuildProgram("zavro-runonce")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ::usleep(100000);
    EXPECT_EQ(ReadFile(record), m_sandbox->root() + " /Finish /u\n");
}

// A value whose program is missing and a DWORD value are both removed. The failure goes to
// standard error with exit code 1. --bogus exits with 2 and --help with 0.
TEST_F(ContinuationTest, ProgramsThatCannotStartAreDroppedAndReported) {
    RegistryKey runOnce;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kRunOnceKeyPath, runOnce), ERROR_SUCCESS);
    ASSERT_EQ(runOnce.SetString("Gone", m_sandbox->scratch() + "/missing /Finish"), ERROR_SUCCESS);
    ASSERT_EQ(runOnce.SetDWord("Number", 7), ERROR_SUCCESS);
    // The entry is installed here so the test can check it is removed even when a start fails.
    ASSERT_EQ(InstallRunOnceAutostart("/x/zavro-runonce"), ERROR_SUCCESS);
    auto run = zavro::test::RunProgramSeparately({zavro::test::BuildProgram("zavro-runonce")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot start Gone (" + m_sandbox->scratch() +
                           "/missing /Finish): The system cannot find the file specified."),
              std::string::npos)
        << run.err;
    std::string name;
    RegistryValue value;
    // Index 0 finding no value shows that every RunOnce value was removed.
    EXPECT_EQ(runOnce.EnumValue(0, name, value), ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(std::filesystem::exists(RunOnceAutostartPath()));

    EXPECT_EQ(
        zavro::test::RunProgramSeparately({zavro::test::BuildProgram("zavro-runonce"), "--bogus"}).exitCode,
        2);
    EXPECT_EQ(
        zavro::test::RunProgramSeparately({zavro::test::BuildProgram("zavro-runonce"), "--help"}).exitCode,
        0);
}

}  // namespace
