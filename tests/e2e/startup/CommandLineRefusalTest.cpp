// The real zavro-setup given a command line it cannot use, or no display to show its wizard on: it
// says so and ends with a failure, before it does anything and without ever waiting unseen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;
using ::testing::HasSubstr;

constexpr const char* kHelpStart = "This program supports the following command-line parameters:";
constexpr const char* kNeedsDisplay =
    "ZAVRO Setup needs a display to show its window, and there is none here. Start it from a desktop "
    "session, or install without a window with /q (zavro-setup /h lists the options).\n";
constexpr int kLimitSeconds = 30;  // a run that would wait for ever ends the test long before ctest's limit
constexpr int kInvalidCommandLine = 1639 % 256;

class CommandLineRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            m_sandbox.SetEnv(name, std::nullopt);
        m_sandbox.SetEnv("LANG", "en_US.UTF-8");
        // The administrator, so an unattended run that got past its command line would install.
        m_sandbox.SetEnv("ZAVRO_EUID", "0");
    }

    // zavro-setup with the arguments, started in the folder m_current.
    ProgramOutput Setup(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"/usr/bin/env", "-C", m_current.path(), BuildProgram("zavro-setup")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgramWithin(argv, kLimitSeconds);
    }

    bool CurrentFolderIsEmpty() const { return std::filesystem::is_empty(m_current.path()); }

    TestSandbox m_sandbox;
    TempFolder m_current;
};

TEST_F(CommandLineRefusalTest, WithoutADisplayOnlyTheHelpAndAnUnattendedRunGoAhead) {
    for (const char* help : {"/H", "/?", "-?", "--help", "/help"}) {
        SCOPED_TRACE(help);
        const ProgramOutput run = Setup({help});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind(kHelpStart, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const std::vector<std::vector<std::string>> wizards = {{}, {"/U"}, {"/PAGE", "3"}, {"/Finish"}, {"/NL"}};
    for (const auto& arguments : wizards) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const ProgramOutput run = Setup(arguments);
        EXPECT_EQ(run.exitCode, 1) << "ended with a failure, and did not hang\n" << run.out << run.err;
        EXPECT_EQ(run.err, kNeedsDisplay);
        EXPECT_EQ(run.out, "");
    }
}

// Each bad command line is refused before anything happens: in an unattended run with one line and
// the exit status 1639, without a display (and without /Q) with the problem and the help.
TEST_F(CommandLineRefusalTest, BadCommandLinesAreRefusedBeforeAnythingIsDone) {
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } cases[] = {
        {{"/I", "rel/dir"}, "The option \"/I\" needs a full folder path beginning with /, not \"rel/dir\"."},
        {{"/bogus"}, "The option \"/bogus\" is not known."},
        {{"--bogus", "/I", "/srv/zavro"}, "The option \"--bogus\" is not known."},
        {{"/PROXYPORT"}, "The option \"/PROXYPORT\" needs a value."},
        {{"/proxyport", "/NL"}, "The option \"/proxyport\" needs a value."},
        {{"/PROXYPORT", "abc"},
         "The option \"/PROXYPORT\" needs a port number from 1 to 65535, not \"abc\"."},
        {{"/PROXYPORT", "70000"},
         "The option \"/PROXYPORT\" needs a port number from 1 to 65535, not \"70000\"."},
        {{"/PROXYSERVER", " "}, "The option \"/PROXYSERVER\" needs a value."},
        {{"/PAGE", "three"}, "The option \"/PAGE\" needs a whole number, not \"three\"."},
        {{"/I"}, "The option \"/I\" needs a value."},
        {{"/RAVENRING", "yes"}, "The option \"/RAVENRING\" needs 1 (join) or 0 (do not join), not \"yes\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> quiet = {"/Q"};
        quiet.insert(quiet.end(), c.arguments.begin(), c.arguments.end());
        const ProgramOutput unattended = Setup(quiet);
        EXPECT_EQ(unattended.exitCode, kInvalidCommandLine) << unattended.out << unattended.err;
        EXPECT_EQ(unattended.err, std::string("zavro-setup: The command line is not valid. ") + c.problem +
                                      " zavro-setup /h lists the options. (exit status 1639)\n");
        EXPECT_EQ(unattended.out, "") << "nothing was started";
        EXPECT_TRUE(CurrentFolderIsEmpty());

        const ProgramOutput withoutDisplay = Setup(c.arguments);
        EXPECT_EQ(withoutDisplay.exitCode, kInvalidCommandLine) << withoutDisplay.err;
        EXPECT_EQ(withoutDisplay.err.rfind(
                      std::string("The command line is not valid. ") + c.problem + "\n\n" + kHelpStart, 0),
                  0u)
            << withoutDisplay.err;
        EXPECT_TRUE(CurrentFolderIsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.root() + "/opt/Ostrel Software/ZAVRO"));
}

// The problems are told in the user's language.
TEST_F(CommandLineRefusalTest, RefusalSpeaksTheUsersLanguage) {
    m_sandbox.SetEnv("LANG", "de_DE.UTF-8");
    const ProgramOutput run = Setup({"/Q", "/PROXYPORT", "abc"});
    EXPECT_EQ(run.exitCode, kInvalidCommandLine);
    EXPECT_EQ(
        run.err,
        "zavro-setup: Die Befehlszeile ist ungültig. Die Option „/PROXYPORT“ benötigt eine Portnummer von 1 "
        "bis 65535, nicht „abc“. zavro-setup /h zeigt die Optionen an. (Exit-Status 1639)\n");
}

}  // namespace
