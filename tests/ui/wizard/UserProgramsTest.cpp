// An elevated wizard starts the user's own programs (the product's window on the finish page, the
// browser behind a link) as the user who started it, with that user's environment, never as root.

#include <QTest>
#include <filesystem>
#include <memory>

#include "WizardFixture.h"
#include "platform/Registry.h"
#include "support/AccountSandbox.h"
#include "support/IdentityRecorder.h"
#include "support/SecondAccount.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"

namespace zavro::test {
namespace {

using namespace zavro::platform;

class UserProgramsTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        auto account = SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
        PrepareApp();
        // Started by the account through pkexec: the sandbox's home is the account's.
        m_user = std::make_unique<AccountSandbox>(*m_sandbox, m_account);
        ASSERT_TRUE(m_user->ready()) << m_user->why();
        m_record = m_user->runtime() + "/record";
    }
    void TearDown() override {
        m_user.reset();
        WizardTest::TearDown();
    }

    // Checks that the recorded program ran as the account at the account's desktop.
    void ExpectRanAsTheAccount(IdentityRecord& run) {
        ASSERT_TRUE(run.present) << "the program did not run";
        EXPECT_EQ(run.uid, std::to_string(m_account.uid));
        EXPECT_EQ(run.gid, std::to_string(m_account.gid));
        EXPECT_EQ(run.environment["HOME"], m_user->home());
        EXPECT_EQ(run.environment["USER"], m_account.name);
        EXPECT_EQ(run.environment["QT_QPA_PLATFORM"], "offscreen") << "the display is carried";
        EXPECT_EQ(run.environment.count("PKEXEC_UID"), 0u);
    }

    Account m_account;
    std::string m_why;
    std::unique_ptr<AccountSandbox> m_user;
    std::string m_record;
};

TEST_F(UserProgramsTest, FinishPageStartsTheProductsWindowAsTheUser) {
    const std::string folder = m_sandbox->root() + "/opt/Ostrel Software/ZAVRO";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteIdentityRecorder(folder + "/tqamui", m_record));
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\VODUZad", key), 0u);
    ASSERT_EQ(key.SetString("INSTALLDIR", folder), 0u);

    m_app->m_nStartPage = 5;
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_FINISH);
    Click(1077);
    ASSERT_EQ(m_startedPrograms, std::vector<std::string>{folder + "/tqamui"});
    IdentityRecord run = ReadIdentityRecord(m_record);
    ExpectRanAsTheAccount(run);
    EXPECT_EQ(run.folder, folder);
}

TEST_F(UserProgramsTest, LinkOpensTheBrowserAsTheUser) {
    const std::string bin = m_sandbox->scratch() + "/bin";
    std::filesystem::create_directories(bin);
    ASSERT_TRUE(WriteIdentityRecorder(bin + "/xdg-open", m_record));
    m_sandbox->SetEnv("PATH", bin + ":/usr/bin:/bin");
    zavro::wizard::ResetServices();  // the real browser service, not the fixture's recording

    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_ERROR);
    auto* support = Page(IDD_PAGE_ERROR)->Item<CHyperlink>(1122);
    ASSERT_NE(support, nullptr);
    support->setFocus();
    QTest::keyClick(support, Qt::Key_Space);
    IdentityRecord run = ReadIdentityRecord(m_record);
    ExpectRanAsTheAccount(run);
    EXPECT_EQ(run.arguments, std::vector<std::string>{"http://www.ostrel.com/support/zavro"});
}

}  // namespace
}  // namespace zavro::test
