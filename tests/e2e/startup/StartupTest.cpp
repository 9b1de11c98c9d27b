// The real zavro-setup program started in a fresh sandbox: its log, the help text, a second instance.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/InstanceLock.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/LogFileText.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<TestSandbox>();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES"}) {
            m_sandbox->SetEnv(name, std::nullopt);
        }
        m_sandbox->SetEnv("LANG", "fr_FR.UTF-8");
        m_root = m_sandbox->root();
    }
    void TearDown() override { m_sandbox.reset(); }

    // Runs zavro-setup with the arguments; returns its exit code and keeps its standard output.
    int RunSetup(const std::string& arguments) {
        FILE* pipe = popen((BuildProgram("zavro-setup") + " " + arguments).c_str(), "r");
        if (!pipe) return -1;
        m_output.clear();
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) m_output.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string LogText() const { return ReadLogText(SandboxLogFile(m_root)); }

    std::unique_ptr<TestSandbox> m_sandbox;
    std::string m_root;
    std::string m_output;
};

TEST_F(StartupTest, HelpIsPrintedWithoutADisplayAndTheLogTellsTheStartUp) {
    ASSERT_EQ(RunSetup("/H"), 0);
    EXPECT_EQ(m_output.rfind("This program supports the following command-line parameters:", 0), 0u)
        << m_output;
    EXPECT_NE(m_output.find("/proxyserver <address>"), std::string::npos);

    const std::string log = LogText();
    const char* expected[] = {
        "Type\tPID\tTID\tDateTime(local)\tTickCount(local)\tSystem\tContext\tMessage\r\n",
        "\tInstallZAVRO\tCClientLoggerInit::CClientLoggerInit:\tLogging dir <",
        "\tInstallZAVRO\tCInstallZAVROApp::InitInstance:\t Installer file version is ",
        ". Installer product version is ",
        "VER \t",
        "\tCInstallZAVROApp::InitInstance:\tThread Locale was: 1036\r\n",
        "\tCInstallZAVROApp::InitInstance:\tThread UI language is now: 1033\r\n",
        "\tCClientLoggerInit::~CClientLoggerInit:\tLast log "
        "line==============================================================\r\n",
    };
    size_t position = 0;
    for (const char* piece : expected) {
        const size_t found = log.find(piece, position);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
        position = found;
    }
}

TEST_F(StartupTest, DisplayThatCannotBeReachedEndsWithAMessageAndFailure) {
    // A display number no X server of this machine serves.
    int number = 4719;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    m_sandbox->SetEnv("DISPLAY", display);

    const ProgramOutput run = RunProgramSeparately({BuildProgram("zavro-setup"), "/H"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zavro-setup: cannot connect to the display (DISPLAY=" + display + ")"),
              std::string::npos)
        << run.err;
    EXPECT_NE(LogText().find("Cannot connect to the display (DISPLAY=" + display + ")."), std::string::npos);
}

TEST_F(StartupTest, SupportedUserLanguageIsKept) {
    m_sandbox->SetEnv("LANG", "de_DE.UTF-8");
    ASSERT_EQ(RunSetup("/H"), 0);
    EXPECT_NE(LogText().find("Thread UI language is now: 1031"), std::string::npos);
}

TEST_F(StartupTest, SecondInstanceEndsWhileTheFirstRunsSayingSoWhenUnattended) {
    // The running installer's guard, held the way the first instance holds it.
    uint32_t error = 0;
    auto first =
        zavro::platform::InstanceLock::Acquire("Local\\{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}", &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(RunSetup("/H"), 0);
    EXPECT_EQ(m_output, "");  // no help: it ended before reading its command line

    // An unattended run is not left to pass for a successful one: it says why it did nothing.
    const ProgramOutput unattended = RunProgramSeparately({BuildProgram("zavro-setup"), "/Q"});
    EXPECT_EQ(unattended.exitCode, 1618 % 256);
    EXPECT_EQ(unattended.out, "");
    EXPECT_NE(unattended.err.find("Another ZAVRO Setup is running in this session; this one ends without "
                                  "changing anything. (exit status 1618)"),
              std::string::npos)
        << unattended.err;

    // An installer of another sandbox (its own runtime folder, as another session has) is not blocked.
    m_sandbox->SetEnv("ZAVRO_ROOT", m_root + "/other-session");
    EXPECT_EQ(RunSetup("/H"), 0);
    EXPECT_NE(m_output.find("This program supports"), std::string::npos);
}

}  // namespace
