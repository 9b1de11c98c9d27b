// The elevated relaunch: the options it forwards, what the elevated copy is given, and a refusal.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/AppCommandLine.h"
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
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        m_app = std::make_unique<CInstallZAVROApp>();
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

TEST_F(RelaunchTest, ParametersCarryTheSettings) {
    struct Case {
        const char* name;
        std::function<void(CInstallZAVROApp&)> set;
        std::string extra;
        std::string parameters;
    };
    const Case cases[] = {
        {"defaults", [](CInstallZAVROApp&) {}, "", " /PAGE 0 /SVEN Caldorn /SVER 5.0.0"},
        {"extra, page, no launch, update",
         [](CInstallZAVROApp& a) {
             a.m_nStartPage = 5;
             a.m_bNoLaunch = true;
             a.m_bUpdateMode = true;
         },
         "/X", "/X /PAGE 5 /NL /U /SVEN Caldorn /SVER 5.0.0"},
        {"proxy with everything",
         [](CInstallZAVROApp& a) {
             a.m_bProxyServerGiven = true;
             a.m_strProxyServer = "proxy.lan";
             a.m_strProxyUser = "ann";
             a.m_strProxyPassword = "pw";
             a.m_strProxyPort = "3128";
         },
         "",
         " /PAGE 0 /PROXYSERVER proxy.lan /PROXYUSER ann /PROXYPASSWORD pw /PROXYPORT 3128 /PROXYAUTHTYPE "
         "BASIC "
         "/SVEN Caldorn /SVER 5.0.0"},
        {"proxy with an empty password and scheme",
         [](CInstallZAVROApp& a) {
             a.m_bProxyServerGiven = true;
             a.m_strProxyServer = "proxy.lan";
             a.m_strProxyAuthType.clear();
         },
         "", " /PAGE 0 /PROXYSERVER proxy.lan /PROXYPORT 8080 /SVEN Caldorn /SVER 5.0.0"},
        {"no proxy server: port and user stay behind",
         [](CInstallZAVROApp& a) {
             a.m_strProxyPort = "3128";
             a.m_strProxyUser = "ann";
             a.m_bProxyUserGiven = true;
         },
         "", " /PAGE 0 /SVEN Caldorn /SVER 5.0.0"},
        {"unattended: the folder goes along, as no page will ask for it",
         [](CInstallZAVROApp& a) {
             a.m_bUnattended = true;
             a.m_strInstallDir = "/srv/my apps/zavro";
         },
         "", " /PAGE 0 /Q /I \"/srv/my apps/zavro\" /SVEN Caldorn /SVER 5.0.0"},
        {"no vendor, no version",
         [](CInstallZAVROApp& a) {
             a.m_strVendor.clear();
             a.m_strVersion.clear();
         },
         "", " /PAGE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.set(*m_app);
        EXPECT_EQ(BuildRelaunchParameters(*m_app, c.extra), c.parameters);
    }
}

TEST_F(RelaunchTest, ElevatedCopyGetsTheOptionsAndThisProcessLetsGo) {
    zavro::test::TempFolder folder;
    const std::string record = folder.Child("record");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
    uint32_t error = 0;
    m_app->m_pInstanceMutex = zavro::platform::InstanceLock::Acquire("Local\\relaunch-test", &error);
    ASSERT_TRUE(m_app->m_pInstanceMutex);
    m_app->m_bProxyServerGiven = true;
    m_app->m_strProxyServer = "proxy.lan";
    m_app->m_strProxyPassword = "two words";

    ASSERT_TRUE(m_app->RelaunchWithElevation(""));
    EXPECT_FALSE(m_app->m_pInstanceMutex);
    std::vector<std::string> received;
    std::istringstream lines(zavro::test::ReadFile(record));
    for (std::string line; std::getline(lines, line);) received.push_back(line);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), "/media/usb/Setup Files/zavro-setup");
    received.erase(received.begin());
    EXPECT_EQ(received, (std::vector<std::string>{"/PAGE", "0", "/PROXYSERVER", "proxy.lan", "/PROXYPASSWORD",
                                                  "two", "words", "/PROXYPORT", "8080", "/PROXYAUTHTYPE",
                                                  "BASIC", "/SVEN", "Caldorn", "/SVER", "5.0.0"}));
    // The copy reads them as its own command line: of the password's two words it keeps the last.
    CAppCommandLine commandLine("/opt/x");
    commandLine.ParseCommandLine(received);
    EXPECT_EQ(commandLine.m_strProxyPassword, "words");
    EXPECT_EQ(commandLine.m_strProxyServer, "proxy.lan");
}

TEST_F(RelaunchTest, RefusalIsLoggedWithTheSystemError) {
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    EXPECT_FALSE(m_app->RelaunchWithElevation(""));
    EXPECT_FALSE(m_app->m_pInstanceMutex);
    const std::string log = zavro::test::ReadLogText(zavro::test::SandboxLogFile(m_sandbox->root()));
    EXPECT_NE(log.find("ERR \t"), std::string::npos);
    EXPECT_NE(
        log.find("\tInstallZAVRO\tCInstallZAVROApp::RelaunchWithElevation:\tShellExecuteEx failed while "
                 "attempting to run as an Administrator.  The Installer may need to be run as administrator "
                 "manually. [Error 1223, The operation was canceled by the user.].\r\n"),
        std::string::npos)
        << log;
}

}  // namespace
