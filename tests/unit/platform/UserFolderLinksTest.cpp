// Root working in the folders of the user who started it (the registry's user hive, the autostart
// entry, the session lock, the RunOnce values): a link the user planted there leads root nowhere
// the user could not go, and what root makes there is the user's, to change and remove later.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ErrorCodes.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"
#include "support/AccountSandbox.h"
#include "support/BuildPaths.h"
#include "support/IdentityRecorder.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;
using zavro::test::AccountSandbox;

// LockFile() expects this name in the runtime folder with the backslash turned into an underscore,
// a fixed prefix and ".lock".
constexpr const char* kLockName = "Local\\{links-test}";

// A failed Create is ignored; the cases only check afterwards that no victim file changed.
void WriteUserValue() {
    RegistryKey key;
    if (RegistryKey::Create(RegistryHive::CurrentUser, "Software\\Links", key) == ERROR_SUCCESS)
        key.SetString("Value", "written by root");
}

// The returned lock and the error code are both dropped; only what Acquire does on disk matters to
// the case.
void TakeLock() {
    uint32_t error = 0;
    InstanceLock::Acquire(kLockName, &error);
}

class UserFolderLinksTest : public ::testing::Test {
public:
    // These three paths use m_user, so they are only valid after Fresh().
    std::string Hive() const { return m_user->home() + "/.local/share/zavro/registry"; }
    std::string Autostart() const { return m_user->home() + "/.config/autostart"; }
    std::string LockFile() const { return m_user->runtime() + "/zavro-Local_{links-test}.lock"; }

protected:
    void SetUp() override {
        auto account = zavro::test::SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
    }

    // A fresh sandbox whose home is the account's, with PKEXEC_UID naming the account.
    void Fresh() {
        // The old sandbox puts the environment back before the new one changes it.
        m_user.reset();
        // m_user is built on a reference to *m_sandbox, so it is destroyed first.
        m_sandbox.reset();
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        // Clearing these keeps runner settings from steering the code under test to folders other
        // than the account's.
        for (const char* name : {"SUDO_UID", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_sandbox->SetEnv(name, std::nullopt);
        m_user = std::make_unique<AccountSandbox>(*m_sandbox, m_account);
    }

    // Same order as Fresh: the AccountSandbox goes before the sandbox it refers to.
    void TearDown() override {
        m_user.reset();
        m_sandbox.reset();
    }

    zavro::test::Account m_account;
    std::string m_why;
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::unique_ptr<AccountSandbox> m_user;
};

TEST_F(UserFolderLinksTest, PlantedLinksLeadRootNowhere) {
    const struct {
        const char* name;
        // link builds the path root will touch, target names a root-owned victim, and work is
        // root's action on that path.
        std::function<std::string(const UserFolderLinksTest&)> link;
        const char* target;  // among root's own files
        std::function<void()> work;
    } cases[] = {
        {"user hive is a link to root's empty file", [](auto& t) { return t.Hive() + "/user.db"; }, "empty",
         WriteUserValue},
        {"user hive is a link to a file yet to be made", [](auto& t) { return t.Hive() + "/user.db"; },
         "user.db", WriteUserValue},
        {"user hive's folder is a link to root's folder", [](auto& t) { return t.Hive(); }, "folder",
         WriteUserValue},
        {"autostart entry's temporary is a link to root's file",
         [](auto& t) { return t.Autostart() + "/zavro-runonce.desktop.new"; }, "shared",
         [] { InstallRunOnceAutostart("/usr/bin/zavro-runonce"); }},
        {"autostart entry's temporary is a link to a file yet to be made",
         [](auto& t) { return t.Autostart() + "/zavro-runonce.desktop.new"; }, "made.desktop",
         [] { InstallRunOnceAutostart("/usr/bin/zavro-runonce"); }},
        {"autostart folder is a link to root's folder", [](auto& t) { return t.Autostart(); }, "folder",
         [] { InstallRunOnceAutostart("/usr/bin/zavro-runonce"); }},
        {"autostart folder is a link to root's folder holding an entry",
         [](auto& t) { return t.Autostart(); }, "folder", [] { RemoveRunOnceAutostart(); }},
        {"lock file is a link to a file yet to be made", [](auto& t) { return t.LockFile(); }, "made.lock",
         TakeLock},
    };
    for (const auto& c : cases) {
        // Each case starts from a new sandbox, so one case's links and files never meet the next.
        Fresh();
        ASSERT_TRUE(m_user->ready()) << m_user->why();
        m_user->MakeRootFile("zavro-runonce.desktop", "[Desktop Entry]\nExec=root's own\n");
        const std::string link = c.link(*this);
        // The link sits where root will write, create or remove, and points into root's own files.
        ASSERT_TRUE(m_user->PlantLink(link, m_user->Victim(c.target))) << c.name;
        c.work();
        // An empty report means no victim was created, written, emptied or removed through the
        // link.
        EXPECT_EQ(m_user->VictimChanges(), "") << c.name;
    }
}

TEST_F(UserFolderLinksTest, WhatRootMakesIsTheUsersToChangeAndRemove) {
    Fresh();
    ASSERT_TRUE(m_user->ready()) << m_user->why();
    WriteUserValue();
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kRunOnceKeyPath, key), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Continue", "/opt/zavro-setup /Finish"), ERROR_SUCCESS);
    ASSERT_EQ(InstallRunOnceAutostart("/usr/bin/zavro-runonce"), ERROR_SUCCESS);
    {
        uint32_t error = 0;
        auto lock = InstanceLock::Acquire(kLockName, &error);
        EXPECT_TRUE(lock) << error;
    }
    // The hive's files are complete on disk once the thread's connection is gone.
    std::thread([] { WriteUserValue(); }).join();
    EXPECT_TRUE(std::filesystem::exists(Hive() + "/user.db"));
    EXPECT_TRUE(std::filesystem::exists(Autostart() + "/zavro-runonce.desktop"));
    EXPECT_TRUE(std::filesystem::exists(LockFile()));
    // An empty string means every entry under the folder belongs to the account, so the user can
    // change and delete it later.
    EXPECT_EQ(m_user->NotOwnedByAccount(m_user->home()), "");
    EXPECT_EQ(m_user->NotOwnedByAccount(m_user->runtime()), "");

    // The user's own later runs, without rights.
    const std::vector<std::string> sandbox = {"ZAVRO_ROOT=" + m_sandbox->root()};
    // The account runs this without root, so exit 0 shows it can write the hive that root created.
    auto added = zavro::test::RunAs(m_account,
                                    {zavro::test::BuildProgram("zavro-reg"), "add", "HKCU\\Software\\Links",
                                     "/v", "Later", "/d", "by the user", "/f"},
                                    sandbox);
    EXPECT_EQ(added.exitCode, 0) << added.out << added.err;
    auto listed =
        zavro::test::RunAs(m_account, {zavro::test::BuildProgram("zavro-runonce"), "--list"}, sandbox);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The RunOnce value root wrote at 340 must be listed, tab-separated, to the account.
    EXPECT_NE(listed.out.find("Continue\t/opt/zavro-setup /Finish"), std::string::npos) << listed.out;
    // The appended line and the recursive removals exercise the account's own write and delete
    // rights. "sh" fills $0, so $1, $2 and $3 are the entry, the home and the lock file.
    auto removed = zavro::test::RunAs(
        m_account, {"/bin/sh", "-c", "echo '# seen' >> \"$1\" && rm -r \"$2\"/.local \"$2\"/.config \"$3\"",
                    "sh", Autostart() + "/zavro-runonce.desktop", m_user->home(), LockFile()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(m_user->VictimChanges(), "");
}

// zavro-runonce started by root for a user (sudo, pkexec) runs that user's values as that user.
TEST_F(UserFolderLinksTest, RunOnceValuesRunAsTheirUser) {
    Fresh();
    ASSERT_TRUE(m_user->ready()) << m_user->why();
    const std::string recorder = m_sandbox->scratch() + "/recorder";
    // The record goes to the account's runtime folder, where the recorder running as the account
    // may write.
    const std::string record = m_user->runtime() + "/record";
    ASSERT_TRUE(zavro::test::WriteIdentityRecorder(recorder, record));
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kRunOnceKeyPath, key), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Record", recorder + " once"), ERROR_SUCCESS);

    const RunOnceResult result = RunPendingRunOnce(nullptr);
    // Exactly one value is pending, so exactly one program should start.
    EXPECT_EQ(result.started, 1u);
    zavro::test::IdentityRecord run = zavro::test::ReadIdentityRecord(record);
    ASSERT_TRUE(run.present);
    EXPECT_EQ(run.uid, std::to_string(m_account.uid));
    // The value "recorder once" is split into the program and its single argument "once".
    EXPECT_EQ(run.arguments, std::vector<std::string>{"once"});
    // HOME must be the account's home, not root's.
    EXPECT_EQ(run.environment["HOME"], m_user->home());
}

}  // namespace
