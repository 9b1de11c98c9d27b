// The real zavro-setup as the copy an ordinary account started through pkexec: root, with PKEXEC_UID
// naming the account, in a sandbox whose home and session folder are the account's. Its log, lock and
// user settings are the account's files: links planted there lead it nowhere, and what it makes the
// account can use and remove afterwards on its own.

#include <gtest/gtest.h>

#include <memory>

#include "support/AccountSandbox.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/LogFileText.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;

constexpr const char* kHelpStart = "This program supports the following command-line parameters:";

class ElevatedStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto account = SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
        m_sandbox = std::make_unique<TestSandbox>();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_sandbox->SetEnv(name, std::nullopt);
        m_user = std::make_unique<AccountSandbox>(*m_sandbox, m_account);
        ASSERT_TRUE(m_user->ready()) << m_user->why();
    }
    void TearDown() override {
        m_user.reset();
        m_sandbox.reset();
    }

    std::string LogFile() const { return SandboxLogFile(m_sandbox->root()); }
    std::string LockFile() const {
        return m_user->runtime() + "/zavro-Local_{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}.lock";
    }

    Account m_account;
    std::string m_why;
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<AccountSandbox> m_user;
};

TEST_F(ElevatedStartupTest, LinksPlantedInTheUsersFoldersLeadNowhere) {
    ASSERT_TRUE(m_user->PlantLink(LogFile(), m_user->Victim("shared")));
    ASSERT_TRUE(m_user->PlantLink(LockFile(), m_user->Victim("made.lock")));
    ASSERT_TRUE(m_user->PlantLink(m_user->home() + "/.local/share/zavro/registry", m_user->Victim("folder")));

    // The lock's name taken by a link: the run ends saying so, rather than going on unguarded.
    const ProgramOutput run = RunProgramSeparately({BuildProgram("zavro-setup"), "/H"});
    EXPECT_EQ(run.exitCode, 1603 % 256) << run.err;
    EXPECT_NE((run.out + run.err)
                  .find("cannot take its single-instance lock " + LockFile() +
                        ": what stands at its name is not this account's own file"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(m_user->VictimChanges(), "");
}

TEST_F(ElevatedStartupTest, TheUsersFilesStayTheUsers) {
    const ProgramOutput elevated = RunProgramSeparately({BuildProgram("zavro-setup"), "/H"});
    ASSERT_EQ(elevated.exitCode, 0) << elevated.err;
    EXPECT_EQ(elevated.out.rfind(kHelpStart, 0), 0u) << elevated.out;
    EXPECT_NE(ReadLogText(LogFile()).find("Logging dir <" + LogFile() + ">"), std::string::npos);
    EXPECT_EQ(m_user->NotOwnedByAccount(m_user->home()), "");
    EXPECT_EQ(m_user->NotOwnedByAccount(m_user->runtime()), "");

    // The account's own run afterwards, without rights, keeps the same log and lock.
    const ProgramOutput own = RunAs(m_account, {BuildProgram("zavro-setup"), "/H"});
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(own.out.rfind(kHelpStart, 0), 0u) << own.out;
    size_t lastLines = 0;
    for (const std::string& record : LogRecords(LogFile()))
        lastLines += record.find("CClientLoggerInit::~CClientLoggerInit") != std::string::npos;
    EXPECT_EQ(lastLines, 2u) << "both runs wrote the same log";

    const ProgramOutput removed =
        RunAs(m_account, {"/bin/sh", "-c", "rm -r \"$1\"/.local \"$2\"", "sh", m_user->home(), LockFile()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(m_user->VictimChanges(), "");
}

}  // namespace
