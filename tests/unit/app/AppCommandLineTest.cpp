// The command line: prefix matching, pending values, page numbers and what reaches the application object.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "app/AppCommandLine.h"
#include "app/InstallZAVROApp.h"
#include "app/ReminderKey.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "support/TestSandbox.h"

namespace {

// Each test gets a new sandbox and an application object with a fixed program path, vendor,
// version and install folder. Tests that loop over cases call TearDown and SetUp between cases, so
// no case sees another's results.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        m_app = std::make_unique<CInstallZAVROApp>();
        // The file name of this path yields the plain vendor; VendorAndVersion sets other paths
        // after SetUp.
        m_app->m_strProgramPath = "/media/usb/ZAVROSetup";
        m_app->m_strVendor = "Caldorn";
        m_app->m_strVersion = "5.0.0";
        // The default and current folder start equal, so every case without a usable /I expects
        // this same folder back.
        m_app->m_strInstallDir = m_app->m_strDefaultInstallDir = "/opt/Ostrel Software/ZAVRO";
    }
    void TearDown() override {
        // The application object goes before the sandbox whose registry and files it may have
        // used.
        m_app.reset();
        m_sandbox.reset();
    }

    // Parses the arguments and copies them into the application object.
    bool Run(const std::vector<std::string>& arguments) {
        // The parser is given the current install folder, so without /I that folder comes back
        // unchanged.
        CAppCommandLine commandLine(m_app->m_strInstallDir);
        commandLine.ParseCommandLine(arguments);
        // ApplyTo returns false when start-up should stop: after help, or when the command line
        // was refused.
        return commandLine.ApplyTo(*m_app);
    }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::unique_ptr<CInstallZAVROApp> m_app;
};

// One table row: the arguments and each application field they should set.
struct Case {
    std::vector<std::string> arguments;
    int32_t startPage;
    bool updateMode;
    bool proxyServerGiven;
    std::string proxyServer;
    std::string installDir;
    bool needsElevation;
};

TEST_F(CommandLineTest, OptionsReachTheApplicationObject) {
    const std::string defaultDir = "/opt/Ostrel Software/ZAVRO";
    // {"/PAGE","3","/F"} gives start page 5, so /F overrides /PAGE in either order. {"/PROXY","4"}
    // is read as page 4. needsElevation is false only in rows with /F or /U. Extra words after a
    // value-taking option are further values of it, and the last one wins.
    const Case cases[] = {
        {{}, 0, false, false, "", defaultDir, true},
        {{"/PAGE", "3"}, 3, false, false, "", defaultDir, true},
        {{"/PAGE", "3", "/F"}, 5, false, false, "", defaultDir, false},  // /F wins over /PAGE
        {{"/Finish", "/page", "2"}, 5, false, false, "", defaultDir, false},
        {{"/PROXY", "4"}, 4, false, false, "", defaultDir, true},   // matches no proxy key: /PAGE
        {{"/PAGE", "12"}, 12, false, false, "", defaultDir, true},  // any whole number: the welcome page
        {{"/PAGE", " +8 "}, 8, false, false, "", defaultDir, true},
        {{"/NL", "/U", "stray"}, 0, true, false, "", defaultDir, false},  // a flag drops the next value
        {{"-u"}, 0, true, false, "", defaultDir, false},
        {{"/u"}, 0, true, false, "", defaultDir, false},
        {{"/Update"}, 0, true, false, "", defaultDir, false},
        {{"/PROXYSERVER", "a:1", "b:2"}, 0, false, true, "b:2", defaultDir, true},  // the last value wins
        {{"/proxys", "  proxy.lan  "}, 0, false, true, "proxy.lan", defaultDir, true},
        {{"/I", " /srv/zavro "}, 0, false, false, "", "/srv/zavro", true},
        {{"/I", "/srv/my apps/zavro"}, 0, false, false, "", "/srv/my apps/zavro", true},  // a path is a value
        // Absolute paths are values, not options: "/home/me/zavro" is no /H, "/usr" no /U and
        // "/proc" no /PAGE.
        {{"/I", "/home/me/zavro"}, 0, false, false, "", "/home/me/zavro", true},
        {{"/I", "/usr"}, 0, false, false, "", "/usr", true},
        {{"/I", "/proc", "/PAGE", "2"}, 2, false, false, "", "/proc", true},
        {{"/I", "/usr/x"}, 0, false, false, "", "/usr/x", true},
        {{"/NL", "stray", "/PAGE", "2"}, 2, false, false, "", defaultDir, true},
        {{"/I", "/srv/a", "/srv/b"}, 0, false, false, "", "/srv/b", true},  // the last value wins
    };
    // Each case starts from a fresh fixture, since Run writes into m_app and the registry.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        TearDown();
        SetUp();
        ASSERT_TRUE(Run(c.arguments));
        EXPECT_EQ(m_app->m_nStartPage, c.startPage);
        EXPECT_EQ(m_app->m_bUpdateMode, c.updateMode);
        EXPECT_EQ(m_app->m_bProxyServerGiven, c.proxyServerGiven);
        EXPECT_EQ(m_app->m_strProxyServer, c.proxyServer);
        EXPECT_EQ(m_app->m_strInstallDir, c.installDir);
        EXPECT_EQ(m_app->m_bNeedsElevation, c.needsElevation);
    }
}

// /Q and -quiet set unattended while /I and /U keep working alongside them. A value that starts
// with q after /PROXYSERVER stays a value.
TEST_F(CommandLineTest, UnattendedKeyLeavesEveryEarlierOptionItsMeaning) {
    const struct {
        std::vector<std::string> arguments;
        bool unattended;
        std::string installDir;
        bool updateMode;
    } cases[] = {
        {{"/Q"}, true, "/opt/Ostrel Software/ZAVRO", false},
        {{"-quiet", "/I", "/srv/zavro"}, true, "/srv/zavro", false},
        {{"/qn", "/U"}, true, "/opt/Ostrel Software/ZAVRO", true},
        {{"/PROXYSERVER", "q.lan"}, false, "/opt/Ostrel Software/ZAVRO", false},  // a value, not the key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        TearDown();
        SetUp();
        ASSERT_TRUE(Run(c.arguments));
        EXPECT_EQ(m_app->m_bUnattended, c.unattended);
        EXPECT_EQ(m_app->m_strInstallDir, c.installDir);
        EXPECT_EQ(m_app->m_bUpdateMode, c.updateMode);
    }
    // Every key that existed before keeps its option.
    for (const auto& [text, option] : std::vector<std::pair<std::string, CAppCommandLine::Option>>{
             {"I", CAppCommandLine::kInstallDir},
             {"NL", CAppCommandLine::kNoLaunch},
             {"P", CAppCommandLine::kPage},
             {"H", CAppCommandLine::kHelp},
             {"U", CAppCommandLine::kUpdate},
             {"NS", CAppCommandLine::kClearReminder},
             {"F", CAppCommandLine::kFinish},
             {"PROXYSERVER", CAppCommandLine::kProxyServer},
             {"SVER", CAppCommandLine::kVersion},
             {"Q", CAppCommandLine::kUnattended},
             {"QUIET", CAppCommandLine::kUnattended}}) {
        EXPECT_EQ(CAppCommandLine::MatchOption(text), option) << text;
    }
}

// Every proxy field given is copied. The later run with no arguments shows the defaults: port
// 8080, auth type BASIC, no user given, launch allowed.
TEST_F(CommandLineTest, ProxyDetailsAndFlagsAreCopied) {
    ASSERT_TRUE(Run({"/PROXYSERVER", "proxy", "/PROXYPORT", "3128", "/PROXYUSER", "bob", "/PROXYPASSWORD",
                     "s3cret", "/PROXYAUTHTYPE", "NTLM", "/NL"}));
    EXPECT_EQ(m_app->m_strProxyPort, "3128");
    EXPECT_EQ(m_app->m_strProxyUser, "bob");
    EXPECT_TRUE(m_app->m_bProxyUserGiven);
    EXPECT_EQ(m_app->m_strProxyPassword, "s3cret");
    EXPECT_EQ(m_app->m_strProxyAuthType, "NTLM");
    EXPECT_TRUE(m_app->m_bNoLaunch);

    TearDown();
    SetUp();
    ASSERT_TRUE(Run({}));
    EXPECT_EQ(m_app->m_strProxyPort, "8080");
    EXPECT_EQ(m_app->m_strProxyAuthType, "BASIC");
    EXPECT_FALSE(m_app->m_bProxyUserGiven);
    EXPECT_FALSE(m_app->m_bNoLaunch);
}

// "/PROXYPASSWORD -" keeps the password off the command line: it is the first line of standard input,
// taken as it stands, and nothing in it is read as an option.
TEST_F(CommandLineTest, PasswordFromStandardInput) {
    struct InputCase {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string password;
        std::string user;
    };
    // The last /PROXYPASSWORD decides: a literal value after "-" wins over the input, and a "-"
    // after a literal value replaces it with the input's first line. An empty input gives an empty
    // password.
    const InputCase cases[] = {
        {"option-like words",
         {"/PROXYPASSWORD", "-"},
         "Pa55 word /I /tmp/evil\nsecond line\n",
         "Pa55 word /I /tmp/evil",
         ""},
        {"blanks at the edges, a CR LF end",
         {"/PROXYPASSWORD", "-"},
         "  edges kept \r\n",
         "  edges kept ",
         ""},
        {"no end of line", {"/PROXYPASSWORD", "-"}, "last", "last", ""},
        {"nothing on the input", {"/PROXYPASSWORD", "-"}, "", "", ""},
        {"a later password wins",
         {"/PROXYPASSWORD", "-", "/PROXYPASSWORD", "given"},
         "unread\n",
         "given",
         ""},
        {"a later input wins", {"/PROXYPASSWORD", "given", "/PROXYPASSWORD", "-"}, "read\n", "read", ""},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::istringstream input(c.input);
        // std::cin reads the case's text only while Run is active. The original buffer is put back
        // before the ASSERT can leave the test, so later cases and tests read the real standard
        // input.
        std::streambuf* standardInput = std::cin.rdbuf(input.rdbuf());
        const bool applied = Run(c.arguments);
        std::cin.rdbuf(standardInput);
        ASSERT_TRUE(applied);
        EXPECT_EQ(m_app->m_strProxyPassword, c.password);
        EXPECT_EQ(m_app->m_strProxyUser, c.user);
        // The install folder stays the default in every case, which shows that the "/I /tmp/evil"
        // inside the input was not parsed as options.
        EXPECT_EQ(m_app->m_strInstallDir, "/opt/Ostrel Software/ZAVRO");
    }
}

// A program file name ending in BETA gets the beta vendor, whatever the folder is called. /SVEN
// and /SVER override vendor and version, in any letter case. Blank or empty values leave both as
// they were.
TEST_F(CommandLineTest, VendorAndVersion) {
    struct VendorCase {
        std::string programPath;
        std::vector<std::string> arguments;
        std::string vendor;
        std::string version;
    };
    const VendorCase cases[] = {
        {"/media/usb/ZAVROSetup", {}, "Caldorn", "5.0.0"},
        {"/media/usb/ZAVROSetupBETA", {}, "CaldornBeta", "5.0.0"},
        {"/media/beta/ZAVROSetup", {}, "Caldorn", "5.0.0"},  // only the file name counts
        {"/media/usb/zavro-Beta-2", {"/SVEN", "Other"}, "Other", "5.0.0"},
        {"/media/usb/ZAVROSetup",
         {"/SVEN", " ", "/SVER", ""},
         "Caldorn",
         "5.0.0"},  // empty values change nothing
        {"/media/usb/ZAVROSetup", {"/sven", "Acme", "/sver", "6.1.2"}, "Acme", "6.1.2"},
    };
    for (const VendorCase& c : cases) {
        SCOPED_TRACE(c.programPath + " " + ::testing::PrintToString(c.arguments));
        TearDown();
        SetUp();
        // Set after SetUp, which would otherwise bring back the fixture's own path.
        m_app->m_strProgramPath = c.programPath;
        ASSERT_TRUE(Run(c.arguments));
        EXPECT_EQ(m_app->m_strVendor, c.vendor);
        EXPECT_EQ(m_app->m_strVersion, c.version);
    }
}

TEST_F(CommandLineTest, HelpEndsStartUpWithoutOtherEffects) {
    testing::internal::CaptureStdout();
    // Help stops start-up after printing the usage to standard output.
    EXPECT_FALSE(Run({"/PAGE", "3", "/h"}));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("This program supports the following command-line parameters:", 0), 0u)
        << printed;
    // The /PAGE 3 given before /h is not applied.
    EXPECT_EQ(m_app->m_nStartPage, 0);
}

TEST_F(CommandLineTest, AskingForHelpTheWaysOtherProgramsAreAsked) {
    for (const char* word : {"/?", "-?", "--help", "--HELP", "-h", "/Help"}) {
        SCOPED_TRACE(word);
        std::string text;
        // Each spelling is first recognized as an option word, which yields a text that must match
        // kHelp.
        ASSERT_TRUE(CAppCommandLine::IsOptionWord(word, text));
        EXPECT_EQ(CAppCommandLine::MatchOption(text), CAppCommandLine::kHelp);
    }
    // The help wins over a problem: it lists what the command line may hold.
    testing::internal::CaptureStdout();
    // /bogus alone would be refused, but a later /? still prints help and leaves exit code 0.
    EXPECT_FALSE(Run({"/bogus", "/?"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("This program supports", 0), 0u);
    EXPECT_EQ(m_app->m_nExitCode, 0);
}

// Unknown options and missing or malformed values: the first problem is what the user hears about,
// and nothing of the command line takes effect (here: the reminder that /NS would delete stays).
TEST_F(CommandLineTest, CommandLinesThatCannotBeUsedAreRefusedWithoutEffect) {
    // Port values must be whole numbers from 1 to 65535, so 0, 65536 and 80x fail. A page number
    // too big for the field counts as not a number. An option word straight after a value-taking
    // option means its value is missing. /RAVENRING needs a choice, and /RAVEN is not accepted for
    // it.
    const struct {
        std::vector<std::string> arguments;
        CAppCommandLine::Problem problem;
        std::string option;
        std::string value;
    } cases[] = {
        {{"/bogus"}, CAppCommandLine::kUnknownOption, "/bogus", ""},
        {{"/N", "/PAGE", "1"}, CAppCommandLine::kUnknownOption, "/N", ""},  // /N alone is no option
        {{"/PAGE", "/XYZ", "6"}, CAppCommandLine::kUnknownOption, "/XYZ", ""},
        {{"-"}, CAppCommandLine::kUnknownOption, "-", ""},
        // "-" stands for standard input after /PROXYPASSWORD only.
        {{"/PROXYUSER", "-", "/PROXYPASSWORD", "x"}, CAppCommandLine::kUnknownOption, "-", ""},
        {{"/bogus", "/PROXYPORT"}, CAppCommandLine::kUnknownOption, "/bogus", ""},  // the first counts
        {{"/PROXYSERVER"}, CAppCommandLine::kMissingValue, "/PROXYSERVER", ""},
        {{"/proxys", "  "}, CAppCommandLine::kMissingValue, "/proxys", ""},
        {{"/PAGE", "/U", "6"}, CAppCommandLine::kMissingValue, "/PAGE", ""},
        {{"/I", "/Update"}, CAppCommandLine::kMissingValue, "/I", ""},  // no such path: the option
        {{"/I", "/Q"}, CAppCommandLine::kMissingValue, "/I", ""},
        {{"/I", ""}, CAppCommandLine::kMissingValue, "/I", ""},
        {{"/PROXYPORT", "abc"}, CAppCommandLine::kNotAPort, "/PROXYPORT", "abc"},
        {{"/PROXYPORT", "0"}, CAppCommandLine::kNotAPort, "/PROXYPORT", "0"},
        {{"/PROXYPORT", "65536"}, CAppCommandLine::kNotAPort, "/PROXYPORT", "65536"},
        {{"/PROXYPORT", "80x"}, CAppCommandLine::kNotAPort, "/PROXYPORT", "80x"},
        {{"/page", "three"}, CAppCommandLine::kNotANumber, "/page", "three"},
        {{"/p", "  7x"}, CAppCommandLine::kNotANumber, "/p", "7x"},
        {{"/PAGE", "99999999999"}, CAppCommandLine::kNotANumber, "/PAGE", "99999999999"},
        {{"stray", "/PAGE", "8", "stray"}, CAppCommandLine::kNotANumber, "/PAGE", "stray"},
        {{"/I", "rel/dir"}, CAppCommandLine::kNotAFullPath, "/I", "rel/dir"},
        {{"-i", "./zavro"}, CAppCommandLine::kNotAFullPath, "-i", "./zavro"},
        {{"/RAVENRING", "yes"}, CAppCommandLine::kNotAChoice, "/RAVENRING", "yes"},
        {{"/ravenring", "2"}, CAppCommandLine::kNotAChoice, "/ravenring", "2"},
        {{"/RAVEN", "1"}, CAppCommandLine::kUnknownOption, "/RAVEN", ""},
    };
    using namespace zavro::platform;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        TearDown();
        SetUp();
        RegistryKey key;
        // A reminder time is stored first so each case can show that /NS, placed ahead of the
        // faulty arguments, deleted nothing.
        ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, zavro::app::kReminderKeyPath, key), 0u);
        ASSERT_EQ(key.SetQWord(zavro::app::kRemindTimeValue, 4102444800ull), 0u);
        // Because /NS leads every line, the reported problem option is always one of the case's
        // own words.
        std::vector<std::string> arguments = {"/NS"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CAppCommandLine commandLine(m_app->m_strInstallDir);
        commandLine.ParseCommandLine(arguments);
        // Parsing keeps the first problem. The option is reported as typed ("/proxys", "-i") and
        // the value with blanks trimmed ("  7x" becomes "7x"). The trailing "stray" is reported
        // against /PAGE because it is taken as a further value of it.
        EXPECT_FALSE(commandLine.IsValid());
        EXPECT_EQ(commandLine.m_nProblem, c.problem);
        EXPECT_EQ(commandLine.m_strProblemOption, c.option);
        EXPECT_EQ(commandLine.m_strProblemValue, c.value);

        testing::internal::CaptureStderr();
        // The refusal goes to standard error and sets exit code 1639, while the install folder and
        // the registry stay untouched.
        EXPECT_FALSE(commandLine.ApplyTo(*m_app));
        const std::string told = testing::internal::GetCapturedStderr();
        // Unattended, one line; else the problem above the help.
        const std::string expected =
            commandLine.m_bUnattended ? "zavro-setup: " + commandLine.ProblemText() + " zavro-setup /h lists"
                                      : commandLine.ProblemText() + "\n\nThis program supports";
        EXPECT_EQ(told.rfind(expected, 0), 0u) << told;
        EXPECT_EQ(m_app->m_nExitCode, 1639);
        uint64_t stored = 0;
        // A result of 0 shows the reminder value still exists.
        EXPECT_EQ(key.QueryQWord(zavro::app::kRemindTimeValue, stored), 0u);
        EXPECT_EQ(m_app->m_strInstallDir, "/opt/Ostrel Software/ZAVRO");
    }
}

TEST_F(CommandLineTest, ClearReminderDeletesTheStoredReminderTime) {
    using namespace zavro::platform;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, zavro::app::kReminderKeyPath, key), 0u);
    ASSERT_EQ(key.SetQWord(zavro::app::kRemindTimeValue, 4102444800ull), 0u);
    // Only /NS removes the stored time; /U alone keeps it.
    ASSERT_TRUE(Run({"/U"}));
    uint64_t stored = 0;
    EXPECT_EQ(key.QueryQWord(zavro::app::kRemindTimeValue, stored), 0u);  // /U alone keeps it
    // The same application object is reused; only the registry effect is checked, and
    // ERROR_FILE_NOT_FOUND shows the value is gone.
    ASSERT_TRUE(Run({"/U", "/NS"}));
    EXPECT_EQ(key.QueryQWord(zavro::app::kRemindTimeValue, stored), zavro::platform::ERROR_FILE_NOT_FOUND);
}

}  // namespace
