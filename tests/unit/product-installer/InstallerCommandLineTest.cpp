/*
 * Tests two things: splitting one Windows-style command-line string into arguments, and parsing
 * the setup program's argument list into an InstallerCommandLine with its action, flags and
 * properties. A -v argument carries a whole command line of its own, which is split by the same
 * quoting rules and read as KEY=VALUE properties and slash switches.
 */
#include <gtest/gtest.h>

#include "InstallerCommandLine.h"

namespace zavro::product {
namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> args;
};

TEST(SplitWindowsCommandLineTest, FollowsTheQuotingRules) {
    // Backslashes count only before a quote. Three before one (a\\\"b) give one backslash and a
    // literal quote. Four (a\\\\"b) give two backslashes and open a quoted run. A lone trailing
    // backslash stays literal, "" is an empty argument, and "" inside quotes is one literal quote.
    const SplitCase cases[] = {
        {R"(INSTALLDIR="/opt/Ostrel Software/ZAVRO" /qn /norestart)",
         {"INSTALLDIR=/opt/Ostrel Software/ZAVRO", "/qn", "/norestart"}},
        {R"(a\\\"b "c d" e)", {R"(a\"b)", "c d", "e"}},
        {R"(a\\\\"b c" d)", {R"(a\\b c)", "d"}},
        {R"(C:\dir\ "" x)", {R"(C:\dir\)", "", "x"}},
        {R"("say ""hi""" next)", {R"(say "hi")", "next"}},
        {"  \t spaced\t  out  ", {"spaced", "out"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.text), c.args) << c.text;
}

TEST(InstallerCommandLineTest, ReadsTheSetupProgramsCommandLine) {
    // What the setup program's command line becomes once split into arguments.
    InstallerCommandLine line;
    std::string error;
    // -s and the text after -v (attached here, separate at 434) both feed the same line. The
    // quoted INSTALLDIR value loses its quotes but keeps its space.
    ASSERT_TRUE(ParseInstallerCommandLine(
        {"-s", R"(-vINSTALLDIR="/opt/Ostrel Software/ZAVRO" /qn /norestart)"}, line, error))
        << error;
    EXPECT_EQ(line.action, InstallerAction::Install);
    EXPECT_TRUE(line.silent);
    EXPECT_TRUE(line.noRestart);
    EXPECT_EQ(line.properties.at("INSTALLDIR"), "/opt/Ostrel Software/ZAVRO");

    InstallerCommandLine separate;
    // The property name comes back upper-cased, so lookups by INSTALLDIR find installdir.
    ASSERT_TRUE(ParseInstallerCommandLine({"-v", "installdir=/srv/zavro"}, separate, error)) << error;
    EXPECT_EQ(separate.properties.at("INSTALLDIR"), "/srv/zavro");
    EXPECT_FALSE(separate.silent);
}

TEST(InstallerCommandLineTest, OperatorActions) {
    InstallerCommandLine line;
    std::string error;
    ASSERT_TRUE(ParseInstallerCommandLine({"--uninstall", "--purge"}, line, error));
    EXPECT_EQ(line.action, InstallerAction::Uninstall);
    EXPECT_TRUE(line.purge);
    InstallerCommandLine help;
    ASSERT_TRUE(ParseInstallerCommandLine({"-s", "--help"}, help, error));
    EXPECT_EQ(help.action, InstallerAction::Help);
}

TEST(InstallerCommandLineTest, RefusesWhatItDoesNotUnderstand) {
    // Each list must fail with a message: an unknown option, -v with no text, a slash switch or
    // name lacking KEY=VALUE, an empty name, --purge without --uninstall, and properties given
    // with --uninstall.
    const std::vector<std::vector<std::string>> bad = {
        {"--install"},
        {"-v"},
        {"-v/qx"},
        {"-vINSTALLDIR"},
        {"-v=value"},
        {"--purge"},
        {"--uninstall", "-vINSTALLDIR=/x"},
    };
    for (const auto& args : bad) {
        InstallerCommandLine line;
        std::string error;
        EXPECT_FALSE(ParseInstallerCommandLine(args, line, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zavro::product
