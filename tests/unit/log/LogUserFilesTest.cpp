// The log of an elevated copy is the log of the user who started it: root writes it as that user,
// so a link the user planted in the log's folders leads nowhere the user could not write, and the
// files stay the user's.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "log/ClientLog.h"
#include "log/ClientLoggerInit.h"
#include "support/AccountSandbox.h"
#include "support/LogFileText.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using zavro::test::AccountSandbox;

class LogUserFilesTest : public ::testing::Test {
public:
    // Paths inside the second account's home, where the log written for that account is placed.
    std::string Company() const { return m_user->home() + "/.local/share/Ostrel Software"; }
    std::string Logs() const { return Company() + "/AntiMalware/Logs"; }

protected:
    void SetUp() override {
        // When no second account can be used, m_why holds the reason and the test is skipped.
        auto account = zavro::test::SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
    }
    void TearDown() override {
        m_user.reset();
        m_sandbox.reset();
    }

    void Fresh() {
        // The old sandbox puts the environment back before the new one changes it.
        m_user.reset();
        // The account sandbox is released before the sandbox it was built from.
        m_sandbox.reset();
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        // Both variables are cleared in the fresh sandbox, so neither carries over from the test's
        // environment into the logger.
        for (const char* name : {"SUDO_UID", "XDG_DATA_HOME"}) m_sandbox->SetEnv(name, std::nullopt);
        m_user = std::make_unique<AccountSandbox>(*m_sandbox, m_account);
    }

    static void WriteRecords() {
        CClientLoggerInit init;
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "LogUserFilesTest", "a record of the elevated copy");
    }

    zavro::test::Account m_account;
    std::string m_why;
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::unique_ptr<AccountSandbox> m_user;
};

TEST_F(LogUserFilesTest, PlantedLinksLeadRootNowhere) {
    const struct {
        const char* name;
        // link gives the path the user replaces with a link, and target names the victim that the
        // link points to.
        std::string (*link)(const LogUserFilesTest&);
        const char* target;
    } cases[] = {
        {"log file is a link to root's file",
         [](const LogUserFilesTest& t) { return t.Logs() + "/InstallZAVRO.csv"; }, "shared"},
        {"log file is a link to a file yet to be made",
         [](const LogUserFilesTest& t) { return t.Logs() + "/InstallZAVRO.csv"; }, "made.csv"},
        {"log folder is a link to root's folder", [](const LogUserFilesTest& t) { return t.Logs(); },
         "folder"},
        {"company folder is a link to root's folder", [](const LogUserFilesTest& t) { return t.Company(); },
         "folder"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh sandbox, so a link planted by an earlier case is gone.
        Fresh();
        ASSERT_TRUE(m_user->ready()) << m_user->why();
        ASSERT_TRUE(m_user->PlantLink(c.link(*this), m_user->Victim(c.target))) << c.name;
        WriteRecords();
        // An empty report means the victim file or folder was left unchanged.
        EXPECT_EQ(m_user->VictimChanges(), "") << c.name;
    }
}

TEST_F(LogUserFilesTest, TheLogStaysTheUsersToWriteAndRemove) {
    Fresh();
    ASSERT_TRUE(m_user->ready()) << m_user->why();
    WriteRecords();
    const std::string live = Logs() + "/InstallZAVRO.csv";
    EXPECT_NE(zavro::test::ReadLogText(live).find("a record of the elevated copy"), std::string::npos);
    // An empty report means nothing under the home belongs to anyone other than the account.
    EXPECT_EQ(m_user->NotOwnedByAccount(m_user->home()), "");

    // Acting as the account, the shell appends 'x' and a zero byte to the live file and then
    // removes the whole company folder; this works only if the files and folders are the account's
    // to write and delete.
    auto later = zavro::test::RunAs(
        m_account, {"/bin/sh", "-c", "printf 'x\\0' >> \"$1\" && rm -r \"$2\"", "sh", live, Company()});
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_FALSE(std::filesystem::exists(Company()));
}

}  // namespace
