// The elevated relaunch: the options it forwards, what the elevated copy is given, and a refusal.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <tuple>

#include "app/AppCommandLine.h"
#include "app/ElevationFailure.h"
#include "app/InstallZAVROApp.h"
#include "app/RelaunchParameters.h"
#include "platform/InstanceLock.h"
#include "support/LogFileText.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::app;

class RelaunchTest : public ::testing::Test {
protected:
    // The sandbox is created before the application object, and TearDown destroys them in reverse
    // order. The application therefore never outlives the environment it was built in.
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        m_app = std::make_unique<CInstallZAVROApp>();
        // The path holds a space, so the recorded first argument shows whether the path survives
        // the relaunch as one word.
        m_app->m_strProgramPath = "/media/usb/Setup Files/zavro-setup";
        m_app->m_strVendor = "Caldorn";
        m_app->m_strVersion = "5.0.0";
    }
    void TearDown() override {
        m_app.reset();
        m_sandbox.reset();
    }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::unique_ptr<CInstallZAVROApp> m_app;
};

TEST_F(RelaunchTest, ArgumentsCarryTheSettings) {
    struct Case {
        const char* name;
        std::function<void(CInstallZAVROApp&)> set;
        std::vector<std::string> extra;
        std::vector<std::string> arguments;
        std::string input;
    };
    // The rows give the forwarding rules. Extra arguments come first, and "/PAGE" always follows.
    // Proxy options go along only when a server was given; the port defaults to "8080", the scheme
    // to "BASIC", and empty values are dropped. The password appears as "-", and its text plus a
    // newline becomes the copy's input. "/I" accompanies "/Q". An empty vendor or version drops
    // its option.
    const Case cases[] = {
        {"defaults", [](CInstallZAVROApp&) {}, {}, {"/PAGE", "0", "/SVEN", "Caldorn", "/SVER", "5.0.0"}, ""},
        {"extra, page, no launch, update",
         [](CInstallZAVROApp& a) {
             a.m_nStartPage = 5;
             a.m_bNoLaunch = true;
             a.m_bUpdateMode = true;
         },
         {"/X"},
         {"/X", "/PAGE", "5", "/NL", "/U", "/SVEN", "Caldorn", "/SVER", "5.0.0"},
         ""},
        {"proxy with everything: the password only on the copy's input",
         [](CInstallZAVROApp& a) {
             a.m_bProxyServerGiven = true;
             a.m_strProxyServer = "proxy.lan";
             a.m_strProxyUser = "ann";
             a.m_strProxyPassword = "pw";
             a.m_strProxyPort = "3128";
         },
         {},
         {"/PAGE", "0", "/PROXYSERVER", "proxy.lan", "/PROXYUSER", "ann", "/PROXYPASSWORD", "-", "/PROXYPORT",
          "3128", "/PROXYAUTHTYPE", "BASIC", "/SVEN", "Caldorn", "/SVER", "5.0.0"},
         "pw\n"},
        {"proxy with an empty password and scheme",
         [](CInstallZAVROApp& a) {
             a.m_bProxyServerGiven = true;
             a.m_strProxyServer = "proxy.lan";
             a.m_strProxyAuthType.clear();
         },
         {},
         {"/PAGE", "0", "/PROXYSERVER", "proxy.lan", "/PROXYPORT", "8080", "/SVEN", "Caldorn", "/SVER",
          "5.0.0"},
         ""},
        {"no proxy server: port, user and password stay behind",
         [](CInstallZAVROApp& a) {
             a.m_strProxyPort = "3128";
             a.m_strProxyUser = "ann";
             a.m_bProxyUserGiven = true;
             a.m_strProxyPassword = "pw";
         },
         {},
         {"/PAGE", "0", "/SVEN", "Caldorn", "/SVER", "5.0.0"},
         ""},
        {"unattended: the folder goes along, as no page will ask for it",
         [](CInstallZAVROApp& a) {
             a.m_bUnattended = true;
             a.m_strInstallDir = "/srv/my apps/zavro";
         },
         {},
         {"/PAGE", "0", "/Q", "/I", "/srv/my apps/zavro", "/SVEN", "Caldorn", "/SVER", "5.0.0"},
         ""},
        {"no vendor, no version",
         [](CInstallZAVROApp& a) {
             a.m_strVendor.clear();
             a.m_strVersion.clear();
         },
         {},
         {"/PAGE", "0"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row changes the application object, so the fixture is rebuilt to give every row
        // fresh defaults.
        TearDown();
        SetUp();
        c.set(*m_app);
        const RelaunchRequest request = BuildRelaunchRequest(*m_app, c.extra);
        EXPECT_EQ(request.arguments, c.arguments);
        EXPECT_EQ(request.input, c.input);
    }
}

// What the elevated copy must continue with, side by side for comparison.
auto Settings(const CInstallZAVROApp& a) {
    // Packing every forwarded setting into one tuple lets a single comparison show which fields
    // differ between this process and the copy.
    return std::make_tuple(a.m_nStartPage, a.m_bNoLaunch, a.m_bUpdateMode, a.m_bUnattended, a.m_strInstallDir,
                           a.m_bProxyServerGiven, a.m_strProxyServer, a.m_strProxyUser, a.m_strProxyPassword,
                           a.m_strProxyPort, a.m_strProxyAuthType, a.m_strVendor, a.m_strVersion);
}

// The elevated copy, recorded by a ZAVRO_ELEVATE command: what it is given must read back as this
// process's settings, whatever the password holds, and the password must show on no command line
// of the machine while the copy runs.
TEST_F(RelaunchTest, ElevatedCopyReadsTheSameSettingsAndThePasswordShowsOnNoCommandLine) {
    // Every password holds "Pa55", which nothing else on this machine's command lines does.
    const char* passwords[] = {"Pa55 word /I /tmp/evil",
                               "Pa55 \"quoted\" \\back\\slash\\",
                               "  Pa55 with edges  ",
                               "-Pa55",
                               "/Pa55",
                               "Pa55 /PROXYSERVER evil.example /SVEN x"};
    // The passwords mix spaces, quotes, backslashes, leading "-" or "/", edge spaces and
    // option-like words. Any of them on a command line would be split, misquoted or read as
    // options.
    for (const char* password : passwords) {
        SCOPED_TRACE(password);
        TearDown();
        SetUp();
        zavro::test::TempFolder folder;
        // The script writes the copy's arguments separated by NUL so that spaces survive. It
        // stores its standard input and snapshots every process command line while the copy is
        // still running.
        const std::string recorder = folder.Child("record.sh");
        const auto file = [&folder](const char* name) { return "'" + folder.Child(name) + "'"; };
        // The copy's arguments as they are, its input, and every command line of the machine.
        ASSERT_TRUE(zavro::test::WriteFile(recorder, "printf '%s\\0' \"$@\" > " + file("arguments") +
                                                         "\ncat > " + file("input") +
                                                         "\ncat /proc/[0-9]*/cmdline > " +
                                                         file("command-lines") + " 2>/dev/null\nexit 0\n"));
        // ZAVRO_ELEVATE names the command used to start the elevated copy. As the checks below
        // show, it receives the program path followed by the forwarded arguments.
        m_sandbox->SetEnv("ZAVRO_ELEVATE", "sh '" + recorder + "'");
        CInstallZAVROApp& app = *m_app;
        app.m_nStartPage = 2;
        app.m_bNoLaunch = true;
        app.m_bUpdateMode = true;
        app.m_bUnattended = true;
        app.m_strInstallDir = "/srv/my apps/zavro";
        app.m_bProxyServerGiven = true;
        app.m_strProxyServer = "proxy.lan";
        app.m_strProxyUser = "ann";
        app.m_strProxyPassword = password;
        app.m_strProxyPort = "3128";
        app.m_strProxyAuthType = "NTLM";
        ASSERT_TRUE(app.RelaunchWithElevation({}));
        const auto expected = Settings(app);
        // The copy is built below as a second application object, so this one is released first.
        m_app.reset();  // one application object at a time, as in a process

        std::vector<std::string> received;
        std::istringstream words(zavro::test::ReadFile(folder.Child("arguments")));
        // Splitting on NUL recovers each argument exactly as the copy received it, embedded spaces
        // included.
        for (std::string word; std::getline(words, word, '\0');) received.push_back(word);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front(), "/media/usb/Setup Files/zavro-setup");
        // The program path is dropped, leaving only what the copy parses as its options.
        received.erase(received.begin());
        const std::string commandLines = zavro::test::ReadFile(folder.Child("command-lines"));
        // This shows the snapshot caught the copy's own command line. Without it, the absence of
        // "Pa55" below would prove nothing.
        EXPECT_NE(commandLines.find("proxy.lan"), std::string::npos)
            << "the copy's own command line is among them";
        EXPECT_EQ(commandLines.find("Pa55"), std::string::npos);

        // The copy reads them as its own command line and its input.
        CInstallZAVROApp copy;
        copy.m_strProgramPath = "/media/usb/Setup Files/zavro-setup";
        std::istringstream input(zavro::test::ReadFile(folder.Child("input")));
        // ApplyTo reads the password that "-" stands for from standard input, so cin is pointed at
        // the recorded input. It is restored before the ASSERT, which could otherwise return while
        // cin still used the local stream.
        std::streambuf* standardInput = std::cin.rdbuf(input.rdbuf());
        CAppCommandLine commandLine("/opt/default");
        commandLine.ParseCommandLine(received);
        const bool applied = commandLine.ApplyTo(copy);
        std::cin.rdbuf(standardInput);
        ASSERT_TRUE(applied);
        EXPECT_EQ(Settings(copy), expected);
    }
}

TEST_F(RelaunchTest, RefusalIsLoggedWithTheSystemError) {
    // The elevation command ends with status 126. The expectations below show how a refusal is
    // reported: the exit code, the message, the instance lock and the log line.
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    ElevationFailure failure;
    EXPECT_FALSE(m_app->RelaunchWithElevation({}, &failure));
    EXPECT_EQ(failure.exitCode, 1602u);  // the user's own choice
    EXPECT_EQ(failure.text.rfind(
                  "ZAVRO Setup needs administrator rights, and the request for them was cancelled", 0),
              0u)
        << failure.text;
    // After a refusal no instance mutex is left held.
    EXPECT_FALSE(m_app->m_pInstanceMutex);
    const std::string log = zavro::test::ReadLogText(zavro::test::SandboxLogFile(m_sandbox->root()));
    // The refusal appears as an ERR entry whose text ends with the system error number and its
    // message.
    EXPECT_NE(log.find("ERR \t"), std::string::npos);
    EXPECT_NE(
        log.find("\tInstallZAVRO\tCInstallZAVROApp::RelaunchWithElevation:\tShellExecuteEx failed while "
                 "attempting to run as an Administrator.  The Installer may need to be run as administrator "
                 "manually. [Error 1223, The operation was canceled by the user.].\r\n"),
        std::string::npos)
        << log;
}

}  // namespace
