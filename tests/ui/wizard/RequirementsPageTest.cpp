// The requirements page's notices, one at a time, and the update-site check behind the last one.

#include <filesystem>

#include "WizardFixture.h"
#include "detection/UninstallScan.h"
#include "install/UpdateServiceAddress.h"
#include "platform/Registry.h"
#include "support/BuildPaths.h"
#include "support/LoopbackPort.h"
#include "support/ScriptedHttpServer.h"
#include "wizard/PageRequirements.h"
#include "wizard/RequirementNotices.h"
#include "wizard/ShellHelper.h"

namespace zavro::test {
namespace {

using zavro::wizard::Notice;

TEST(RequirementNoticesTest, FirstPendingNoticeWins) {
    struct Case {
        zavro::wizard::NoticeState state;
        Notice notice;
    };
    const Case cases[] = {
        {{false, false, false, true}, Notice::None},
        {{true, true, true, false}, Notice::Downgrade},
        {{false, true, true, false}, Notice::Upgrade},
        {{false, false, true, false}, Notice::Incompatibles},
        {{false, false, false, false}, Notice::NoInternet},
    };
    for (const Case& c : cases) EXPECT_EQ(zavro::wizard::NextNotice(c.state), c.notice);
}

class RequirementsPageTest : public WizardTest {
protected:
    std::string Text(int id) const { return Page(IDD_PAGE_REQUIREMENTS)->GetDlgItemText(id); }
    bool Shown(int id) const { return Page(IDD_PAGE_REQUIREMENTS)->GetDlgItem(id)->isVisible(); }
};

TEST_F(RequirementsPageTest, NoticesComeOneAtATimeAndOnlyOnce) {
    PrepareApp();  // the update site refuses connections
    m_app->m_bUpgrade = true;
    m_app->m_nInstalledProductCode = 411;
    m_app->m_bIncompatiblesFound = true;
    // Filled at the head as they were found: the last found comes first.
    m_app->m_lstIncompatibles = {"Second Found Antivirus", "First Found Firewall"};
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);

    ASSERT_EQ(ActivePage(), IDD_PAGE_REQUIREMENTS);
    EXPECT_EQ(Text(1129), "Before continuing...");
    EXPECT_EQ(Text(1130), "Please ensure you want to upgrade from ZAVRO Halvex 2012");
    EXPECT_EQ(Text(1127).rfind("Setup will upgrade ZAVRO Halvex 2012 to ZAVRO Halvex 2012.", 0), 0u);
    EXPECT_EQ(Text(1132), "");
    EXPECT_FALSE(m_app->m_bUpgrade);
    EXPECT_TRUE(Shown(1) && Shown(2) && !Shown(1131));

    Click(1);
    EXPECT_EQ(Text(1130), "The following programs may interfere with correct operation of ZAVRO:");
    EXPECT_EQ(Text(1127), "\nSecond Found Antivirus\nFirst Found Firewall");
    EXPECT_EQ(Text(1132),
              "It is strongly recommended that you uninstall these programs before installing ZAVRO.");
    EXPECT_FALSE(m_app->m_bIncompatiblesFound);

    Click(1);
    EXPECT_EQ(Text(1130), "An Internet connection cannot be found.");
    EXPECT_EQ(Text(1127), "Make sure you can establish an internet connection and try again.");
    EXPECT_TRUE(m_app->m_bInternetReachable);

    Click(1);
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);
    // Nothing is shown twice.
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);
}

TEST_F(RequirementsPageTest, DowngradeBlocksWithCloseOnly) {
    SetUpdateSiteReachable(true);
    PrepareApp();
    m_app->m_bDowngrade = true;
    m_app->m_bUpgrade = true;
    OpenWizard();
    for (int visit = 0; visit < 2; ++visit) {
        m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
        ASSERT_EQ(ActivePage(), IDD_PAGE_REQUIREMENTS);
        EXPECT_EQ(Text(1130), "Please ensure that you want to reduce your protection.");
        EXPECT_TRUE(Shown(1131));
        EXPECT_FALSE(Shown(1));
        EXPECT_FALSE(Shown(2));
        EXPECT_TRUE(m_app->m_bUpgrade);  // never reached
    }
    Click(1131);
    EXPECT_TRUE(m_dialog->HasEnded());
    EXPECT_EQ(m_dialog->EndCode(), 0);
    EXPECT_TRUE(m_messages.empty());
}

// What the start-up scan finds in dpkg's database (clamav-daemon installed, another product removed
// with its configuration kept) is what the page names.
TEST_F(RequirementsPageTest, NamesTheInterferingProductsInstalledAsDebianPackages) {
    SetUpdateSiteReachable(true);
    PrepareApp();
    std::filesystem::create_directories(m_sandbox->root() + "/var/lib/dpkg");
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/dpkg/status",
                               m_sandbox->root() + "/var/lib/dpkg/status");
    m_app->m_bIncompatiblesFound = CVInstallHelper().FindInterferingPrograms(m_app->m_lstIncompatibles);
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
    ASSERT_EQ(ActivePage(), IDD_PAGE_REQUIREMENTS);
    EXPECT_EQ(Text(1130), "The following programs may interfere with correct operation of ZAVRO:");
    EXPECT_EQ(Text(1127), "\nClamAV on-access scanner");
    Screenshot("requirements-debian-package");
    Click(1);
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);
}

TEST_F(RequirementsPageTest, UpgradeFromTheSiblingNamesNothingAndTheFullEditionResetsTheVersion) {
    SetUpdateSiteReachable(true);
    PrepareApp();
    m_app->m_bUpgrade = true;
    m_app->m_nInstalledProductCode = 410;
    m_app->m_nNewProductCode = 405;
    m_app->m_strVersion = "4.2.1";
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
    EXPECT_EQ(Text(1130), "Please ensure you want to upgrade from ");
    EXPECT_EQ(Text(1127).rfind("Setup will upgrade  to ZAVRO Torvane 2012.", 0), 0u);
    EXPECT_EQ(m_app->m_strVersion, "5.0.0");
}

TEST_F(RequirementsPageTest, CancelEndsWithoutAQuestion) {
    PrepareApp();
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
    ASSERT_EQ(ActivePage(), IDD_PAGE_REQUIREMENTS);  // the no-internet notice
    Click(2);
    EXPECT_TRUE(m_dialog->HasEnded());
    EXPECT_EQ(m_dialog->EndCode(), 0);
    EXPECT_TRUE(m_messages.empty());
}

// The check asks the service itself, with the proxy rule every download follows: any answer of
// the service counts, a closed port or a proxy's own refusal does not, and the environment's
// proxy carries the request in a network where only the proxy reaches out.
TEST(InternetCheckTest, AsksTheServiceAsTheDownloadsDo) {
    TestSandbox sandbox;
    EnsureApplication();
    ScriptedHttpServer service;
    ASSERT_TRUE(service.Start());
    service.Script("*", {ScriptedResponse::Status(404)});
    EXPECT_TRUE(CTQShellHelper::IsInternetAccessible(service.Url("/QUORL/quorl.aspx")));
    EXPECT_FALSE(CTQShellHelper::IsInternetAccessible(
        "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/QUORL/quorl.aspx"));

    // A proxy given to the installer: its own "could not reach it" is no answer of the service.
    ScriptedHttpServer proxyServer;
    ASSERT_TRUE(proxyServer.Start());
    proxyServer.Script("*", {ScriptedResponse::Status(502)});
    InternetProxySettings proxy;
    proxy.Enabled = true;
    proxy.Address = proxyServer.Address();
    proxy.Port = std::to_string(proxyServer.Port());
    EXPECT_FALSE(CTQShellHelper::IsInternetAccessible("http://quorl.invalid/QUORL/quorl.aspx", proxy));
    proxyServer.Script("*", {ScriptedResponse::Status(200)});
    EXPECT_TRUE(CTQShellHelper::IsInternetAccessible("http://quorl.invalid/QUORL/quorl.aspx", proxy));

    // No proxy given: the environment's, as for the downloads. The service's name cannot even be
    // resolved here; only the proxy reaches out.
    sandbox.SetEnv("http_proxy", proxyServer.Url(""));
    EXPECT_TRUE(CTQShellHelper::IsInternetAccessible("http://quorl.invalid/QUORL/quorl.aspx"));
    const auto requests = proxyServer.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "http://quorl.invalid/QUORL/quorl.aspx");
}

TEST(InternetCheckTest, PolicyAddressWinsOverTheBuiltInOne) {
    TestSandbox sandbox;
    EXPECT_EQ(UpdateServiceAddress(), "http://quorl.ostrel.com/QUORL/quorl.aspx");
    using namespace zavro::platform;
    RegistryKey key;
    ASSERT_EQ(
        RegistryKey::Create(RegistryHive::LocalMachine, "Software\\Policies\\Ostrel Software\\ZAVRO", key),
        0u);
    ASSERT_EQ(key.SetString("UpdateServiceURL", "http://mirror.example/QUORL/quorl.aspx"), 0u);
    EXPECT_EQ(UpdateServiceAddress(), "http://mirror.example/QUORL/quorl.aspx");
}

}  // namespace
}  // namespace zavro::test
