// The real zavro-setup without administrator rights when the elevation does not happen: the password
// dialog dismissed, nobody to ask for the password, or no pkexec at all. A stand-in pkexec answers
// as the real one does (126 dismissed, 127 not authenticated); the user is told why, and the exit
// status says it: 1602 for the user's own choice, 1603 for a failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/LogFileText.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;
using ::testing::HasSubstr;

constexpr int kLimitSeconds = 60;

constexpr const char* kDismissed =
    "ZAVRO Setup needs administrator rights, and the request for them was cancelled or refused. Nothing "
    "was changed.";
constexpr const char* kNoAgent =
    "ZAVRO Setup needs administrator rights, but could not ask for them: no authentication agent is running "
    "to ask for the password, or the program to start was not found. Start ZAVRO Setup from a desktop "
    "session, or start it as root (for example with sudo). Nothing was changed.";
constexpr const char* kNoPkexec =
    "ZAVRO Setup needs administrator rights, but pkexec, which asks for them, is not installed. Install the "
    "pkexec package, or start ZAVRO Setup as root (for example with sudo). Nothing was changed.";

class ElevationRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZAVRO_ELEVATE",
                                 "ZAVRO_SERVICE_BUS", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            m_sandbox.SetEnv(name, std::nullopt);
        m_sandbox.SetEnv("LANG", "en_US.UTF-8");
        m_sandbox.SetEnv("ZAVRO_EUID", "1000");  // not elevated: the installation needs the elevated copy
    }

    // A pkexec in its own folder, first in PATH, that ends with the status as the real one does
    // without starting anything.
    void PkexecEndsWith(int status) {
        const std::string bin = m_folder.Child("bin");
        std::filesystem::create_directories(bin);
        ASSERT_TRUE(WriteFile(bin + "/pkexec", "#!/bin/sh\nexit " + std::to_string(status) + "\n"));
        ASSERT_EQ(::chmod((bin + "/pkexec").c_str(), 0755), 0);
        m_sandbox.SetEnv("PATH", bin + ":/usr/bin:/bin");
    }
    void NoPkexec() { m_sandbox.SetEnv("PATH", m_folder.Child("empty")); }

    // The wizard's run: windows offscreen, as the tests show them.
    ProgramOutput Wizard() {
        m_sandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
        return RunProgramWithin({BuildProgram("zavro-setup")}, kLimitSeconds);
    }
    ProgramOutput Unattended() {
        m_sandbox.SetEnv("QT_QPA_PLATFORM", std::nullopt);
        return RunProgramWithin({BuildProgram("zavro-setup"), "/Q"}, kLimitSeconds);
    }

    TestSandbox m_sandbox;
    TempFolder m_folder;
};

TEST_F(ElevationRefusalTest, TheUserIsToldWhyAndTheExitStatusSaysIt) {
    const struct {
        const char* name;
        int pkexecStatus;  // -1: no pkexec
        const char* text;
        int exitCode;
    } cases[] = {
        {"the password dialog dismissed", 126, kDismissed, 1602},
        {"no authentication agent", 127, kNoAgent, 1603},
        {"no pkexec", -1, kNoPkexec, 1603},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pkexecStatus < 0) {
            NoPkexec();
        } else {
            PkexecEndsWith(c.pkexecStatus);
        }
        const ProgramOutput wizard = Wizard();
        EXPECT_EQ(wizard.exitCode, c.exitCode % 256) << wizard.out << wizard.err;
        // The message box's text (printed, as an offscreen window has nobody to read it).
        EXPECT_EQ(wizard.err, std::string(c.text) + "\n");

        const ProgramOutput unattended = Unattended();
        EXPECT_EQ(unattended.exitCode, c.exitCode % 256) << unattended.out << unattended.err;
        EXPECT_EQ(unattended.err, "zavro-setup: " + std::string(c.text) + " (exit status " +
                                      std::to_string(c.exitCode) + ")\n");
        EXPECT_EQ(unattended.out, "");
    }
    const std::string log = ReadLogText(SandboxLogFile(m_sandbox.root()));
    EXPECT_THAT(log, HasSubstr("ShellExecuteEx failed while attempting to run as an Administrator.  The "
                               "Installer may need to be run as administrator manually. [Error 1223, The "
                               "operation was canceled by the user.]."));
    EXPECT_THAT(log, HasSubstr("The installer could not be started as an Administrator. [Error 1244, The "
                               "operation being requested was not performed because the user has not been "
                               "authenticated.]."));
}

}  // namespace
