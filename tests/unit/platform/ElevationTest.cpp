// Elevation: what counts as elevated, and what the elevated copy is started with.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// Each test gets a fresh TestSandbox, and SetUp unsets the display, runtime, user-folder,
// ZAVRO_ELEVATE and PKEXEC_UID variables through it, so values inherited from the shell running
// the tests cannot change the command ElevationCommand builds or the account HomeFolder resolves
// to.
class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                 "XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZAVRO_ELEVATE", "PKEXEC_UID"}) {
            m_sandbox->SetEnv(name, std::nullopt);
        }
    }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

// The expected command is pkexec running env with only DISPLAY, XAUTHORITY and ZAVRO_ROOT, then
// the program and its arguments unchanged; XDG_DATA_HOME and XDG_CONFIG_HOME are set but must not
// appear, since they could name any folder.
TEST_F(ElevationTest, PkexecCarriesTheDisplayAndTheSandboxButNotTheUsersFolders) {
    m_sandbox->SetEnv("DISPLAY", ":5");
    m_sandbox->SetEnv("XAUTHORITY", "/home/u/.Xauthority");
    // The user's own folders the elevated copy finds through PKEXEC_UID; these could point anywhere.
    m_sandbox->SetEnv("XDG_DATA_HOME", "/tmp/elsewhere/data");
    m_sandbox->SetEnv("XDG_CONFIG_HOME", "/tmp/elsewhere/config");
    // The sandbox goes by its real path, which no link can turn elsewhere later.
    zavro::test::TempFolder folder;
    const std::string link = folder.Child("sandbox-link");
    // ZAVRO_ROOT is set to a symlink, yet the expected entry is m_sandbox->root(), so
    // ElevationCommand must resolve the link before handing the sandbox on.
    std::filesystem::create_symlink(m_sandbox->root(), link);
    m_sandbox->SetEnv("ZAVRO_ROOT", link);
    // Arguments containing spaces, such as "/srv/my apps/zavro" and "a b /U", stay single elements
    // in the expected vector, so the command must not split or quote them.
    const std::vector<std::string> arguments = {"/PAGE",      "0",     "/I", "/srv/my apps/zavro",
                                                "/PROXYUSER", "a b /U"};

    std::vector<std::string> expected = {"pkexec",
                                         "env",
                                         "DISPLAY=:5",
                                         "XAUTHORITY=/home/u/.Xauthority",
                                         "ZAVRO_ROOT=" + m_sandbox->root(),
                                         "/media/x/zavro-setup"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(ElevationCommand("/media/x/zavro-setup", arguments), expected);

    // The installed program outside a sandbox is what the polkit action names.
    m_sandbox->SetEnv("ZAVRO_ROOT", std::nullopt);
    expected = {"pkexec", ZAVRO_INSTALLED_SETUP_PROGRAM};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(ElevationCommand(ZAVRO_INSTALLED_SETUP_PROGRAM, arguments), expected);
}

// Each case sets ZAVRO_ROOT to a folder the second account could change or redirect: one it owns,
// a link it owns, one nested in its folder, or one with mode 0777. For every case ElevationCommand
// returns an empty command and explains why, and StartElevated returns ERROR_ACCESS_DENIED.
TEST_F(ElevationTest, SandboxThatRootMustNotWorkInIsNotHandedOn) {
    auto account = zavro::test::SecondAccount();
    if (!account) GTEST_SKIP() << "needs the second account";
    zavro::test::TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string theirs = folder.Child("theirs");
    std::filesystem::create_directories(theirs + "/inside");
    zavro::test::GiveTo(*account, theirs);
    const std::string open = folder.Child("open");
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0777);
    // The other account's link to root's own sandbox: they could point it elsewhere at any time.
    const std::string link = folder.Child("their-link");
    std::filesystem::create_symlink(m_sandbox->root(), link);
    zavro::test::GiveTo(*account, link);
    const std::pair<const char*, std::string> cases[] = {
        {"a sandbox the other account owns", theirs},
        {"the other account's link to root's sandbox", link},
        {"root's sandbox inside the other account's folder", theirs + "/inside"},
        {"a sandbox every user may write", open},
    };
    for (const auto& [name, sandbox] : cases) {
        SCOPED_TRACE(name);
        m_sandbox->SetEnv("ZAVRO_ROOT", sandbox);
        std::string why;
        EXPECT_TRUE(ElevationCommand("/media/x/zavro-setup", {"/PAGE", "0"}, &why).empty());
        // The reason names the sandbox exactly as given in ZAVRO_ROOT, so in the link case it
        // shows the link's path, not its target.
        EXPECT_NE(why.find("The sandbox folder " + sandbox + " cannot be used with administrator rights"),
                  std::string::npos)
            << why;
        EXPECT_EQ(StartElevated("/media/x/zavro-setup", {}), ERROR_ACCESS_DENIED);
    }
}

// ZAVRO_ELEVATE holds shell code that StartElevated runs with the program and arguments as
// positional parameters. Here it defines a function that writes each parameter on its own line to
// record and copies standard input to input. That shows the program path comes first, the
// arguments follow unchanged, and the third parameter of StartElevated arrives on standard input.
TEST_F(ElevationTest, RecordedElevationGetsTheArgumentsAndTheInputAndReportsRefusal) {
    zavro::test::TempFolder folder;
    const std::string record = folder.Child("record");
    const std::string input = folder.Child("input");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "record() { printf '%s\\n' \"$@\" > '" + record + "'; cat > '" +
                                           input + "'; }; record");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {"/PROXYPASSWORD", "-", "/SVEN", "a b"}, "Pa55 word\n"),
              ERROR_SUCCESS);
    EXPECT_EQ(zavro::test::ReadFile(record), "/opt/x/zavro-setup\n/PROXYPASSWORD\n-\n/SVEN\na b\n");
    EXPECT_EQ(zavro::test::ReadFile(input), "Pa55 word\n");

    // Exit statuses from the ZAVRO_ELEVATE code map to results: 126 gives ERROR_CANCELLED, 127
    // gives ERROR_NOT_AUTHENTICATED, and 1 gives ERROR_ACCESS_DENIED.
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {}), ERROR_CANCELLED);
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 127");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {}), ERROR_NOT_AUTHENTICATED);
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 1");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {}), ERROR_ACCESS_DENIED);
}

// pkexec's own statuses, told from the elevated program's, which any other status is.
TEST(ElevationHelperStatus, OnlyPkexecsOwnStatusesSayTheElevationFailed) {
    // Only 126 (refused) and 127 (not authenticated) come from pkexec itself. Every other status
    // in the loop, including 0, 1, 125, 128 and 194, belongs to the elevated program, so it counts
    // as a successful elevation.
    EXPECT_EQ(ElevationHelperError(126), ERROR_CANCELLED);
    EXPECT_EQ(ElevationHelperError(127), ERROR_NOT_AUTHENTICATED);
    for (uint32_t status : {0u, 1u, 67u, 103u, 125u, 128u, 194u})
        EXPECT_EQ(ElevationHelperError(status), ERROR_SUCCESS);
}

// pkexec itself needs a polkit agent; a stand-in with its protocol (become the program once
// authorised with standard input kept, exit 126 when refused) shows how the start is told from a
// refusal. (The real one closes every other descriptor, so standard input is the way in.)
TEST_F(ElevationTest, PkexecStartIsSeenWhenItBecomesTheProgram) {
    // A script named pkexec in bin, which is put first on PATH, writes its arguments to record. It
    // exits 126 if the refuse file exists, and otherwise execs its arguments, so the program
    // replaces it with standard input still attached.
    zavro::test::TempFolder folder;
    const std::string bin = folder.Child("bin");
    const std::string record = folder.Child("record");
    ASSERT_TRUE(zavro::test::WriteFile(folder.Child("bin/pkexec"),
                                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record +
                                           "'\n"
                                           "[ -e '" +
                                           folder.Child("refuse") + "' ] && exit 126\nexec \"$@\"\n"));
    ASSERT_EQ(::chmod(folder.Child("bin/pkexec").c_str(), 0755), 0);
    // The program discards its own output, reads one line of standard input, and writes
    // ZAVRO_ROOT, its arguments and that line to started. It then sleeps, so it is still running
    // after it has reported its start.
    const std::string program = folder.Child("copy");
    const std::string started = folder.Child("started");
    ASSERT_TRUE(zavro::test::WriteFile(
        program, "#!/bin/sh\nexec >/dev/null 2>&1\nread -r line\necho \"$ZAVRO_ROOT $* $line\" > '" +
                     started + "'\nsleep 5\n"));
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // Putting bin first in the PATH lookup makes the script above the pkexec that StartElevated
    // finds.
    m_sandbox->SetEnv("PATH", bin + ":/usr/bin:/bin");
    m_sandbox->SetEnv("DISPLAY", ":7");

    EXPECT_EQ(StartElevated(program, {"/PAGE", "0"}, "the input\n"), ERROR_SUCCESS);
    // The record shows what pkexec received: env, DISPLAY, ZAVRO_ROOT as the sandbox's path, then
    // the program and its arguments. XAUTHORITY is absent because SetUp unset it.
    EXPECT_EQ(zavro::test::ReadFile(record),
              "env\nDISPLAY=:7\nZAVRO_ROOT=" + m_sandbox->root() + "\n" + program + "\n/PAGE\n0\n");
    // The program writes started on its own schedule, so the test polls every 10 ms for up to 500
    // tries, about five seconds, before comparing.
    for (int i = 0; i < 500 && zavro::test::ReadFile(started).empty(); ++i) ::usleep(10000);
    EXPECT_EQ(zavro::test::ReadFile(started), m_sandbox->root() + " /PAGE 0 the input\n");

    ASSERT_TRUE(zavro::test::WriteFile(folder.Child("refuse"), ""));
    // With the refuse file present, the script exits 126 before exec, and StartElevated reports
    // ERROR_CANCELLED.
    EXPECT_EQ(StartElevated(program, {}), ERROR_CANCELLED);

    // No agent to ask for the password.
    ASSERT_TRUE(zavro::test::WriteFile(folder.Child("bin/pkexec"), "#!/bin/sh\nexit 127\n"));
    EXPECT_EQ(StartElevated(program, {}), ERROR_NOT_AUTHENTICATED);

    // PATH now names a folder that was never created, so no pkexec can be found, and StartElevated
    // reports ERROR_FILE_NOT_FOUND.
    m_sandbox->SetEnv("PATH", folder.Child("empty"));
    EXPECT_EQ(StartElevated(program, {}), ERROR_FILE_NOT_FOUND);
}

// The elevated copy keeps the settings of the user who started it: the restart continuation and the
// reminder are that user's.
TEST_F(ElevationTest, CopyStartedThroughPkexecUsesTheInvokingUsersHome) {
    // The elevated copy this test mirrors runs as root, so the checks are skipped for any other
    // user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root, as an elevated copy does";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyHome = nobody->pw_dir;
    m_sandbox->SetEnv("ZAVRO_ROOT", std::nullopt);
    m_sandbox->SetEnv("XDG_CONFIG_HOME", std::nullopt);
    m_sandbox->SetEnv("HOME", "/root");
    // PKEXEC_UID names nobody's uid, so HomeFolder returns nobody's home from the password
    // database rather than HOME=/root. With XDG_CONFIG_HOME unset, the config folder is that
    // home's .config.
    m_sandbox->SetEnv("PKEXEC_UID", std::to_string(nobody->pw_uid));
    EXPECT_EQ(HomeFolder(), nobodyHome);
    EXPECT_EQ(UserConfigFolder(), nobodyHome + "/.config");
    // Once PKEXEC_UID is gone, HOME applies again.
    m_sandbox->SetEnv("PKEXEC_UID", std::nullopt);
    EXPECT_EQ(HomeFolder(), "/root");
}

}  // namespace
