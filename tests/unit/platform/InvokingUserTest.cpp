// The user a root process works for: who it is, which folders are that user's, the file-system
// identity root takes in them, and the programs it starts for that user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/UserFileIdentity.h"
#include "support/AccountSandbox.h"
#include "support/IdentityRecorder.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;
using zavro::test::AccountSandbox;

// SetUp skips the test when no second account is available. It unsets the variables that name an
// invoking user or the user's folders, then builds an AccountSandbox for that account inside the
// TestSandbox. TearDown releases m_user before m_sandbox, since m_user was built from *m_sandbox.
class InvokingUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto account = zavro::test::SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        for (const char* name :
             {"PKEXEC_UID", "SUDO_UID", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            m_sandbox->SetEnv(name, std::nullopt);
        m_user = std::make_unique<AccountSandbox>(*m_sandbox, m_account);
        ASSERT_TRUE(m_user->ready()) << m_user->why();
    }
    void TearDown() override {
        m_user.reset();
        m_sandbox.reset();
    }

    // Who reduces InvokingUser to an account name, or "(nobody)" when there is none, so the table
    // below compares plain strings.
    std::string Who() {
        const auto user = InvokingUser();
        return user ? user->name : std::string("(nobody)");
    }

    zavro::test::Account m_account;
    std::string m_why;
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::unique_ptr<AccountSandbox> m_user;
};

// PKEXEC_UID is consulted before SUDO_UID: a pkexec uid of 0 means root itself, even when SUDO_UID
// names the account, and nobody's uid in PKEXEC_UID wins over the account's SUDO_UID. Values that
// are not a plain non-negative number ("12x", "-1"), or that name no account (3999999), give no
// user.
TEST_F(InvokingUserTest, TheAccountThatStartedTheRootProcess) {
    const std::string uid = std::to_string(m_account.uid);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyUid = std::to_string(nobody->pw_uid);
    const struct {
        const char* pkexec;
        const char* sudo;
        std::string who;
    } cases[] = {
        {nullptr, nullptr, "(nobody)"},
        {uid.c_str(), nullptr, m_account.name},
        {nullptr, uid.c_str(), m_account.name},
        {"0", nullptr, "(nobody)"},
        {"0", uid.c_str(), "(nobody)"},  // pkexec's word counts first: root itself started it
        {"12x", nullptr, "(nobody)"},
        {"-1", nullptr, "(nobody)"},
        {"3999999", nullptr, "(nobody)"},  // no such account
        {nobodyUid.c_str(), uid.c_str(), "nobody"},
    };
    for (const auto& c : cases) {
        m_sandbox->SetEnv("PKEXEC_UID", c.pkexec ? std::optional<std::string>(c.pkexec) : std::nullopt);
        m_sandbox->SetEnv("SUDO_UID", c.sudo ? std::optional<std::string>(c.sudo) : std::nullopt);
        EXPECT_EQ(Who(), c.who) << "PKEXEC_UID=" << (c.pkexec ? c.pkexec : "(unset)")
                                << " SUDO_UID=" << (c.sudo ? c.sudo : "(unset)");
    }

    m_sandbox->SetEnv("PKEXEC_UID", uid);
    m_sandbox->SetEnv("SUDO_UID", std::nullopt);
    const auto user = InvokingUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, m_account.uid);
    EXPECT_EQ(user->gid, m_account.gid);
    // Inside the sandbox, the user's home is root()/home rather than the home in the password
    // database.
    EXPECT_EQ(user->home, m_sandbox->root() + "/home") << "the sandbox's home stands for the user's";
    EXPECT_EQ(HomeFolder(), user->home);

    // A sandbox whose home is root's own is root's to work in, as a sandbox made by root expects.
    ::chown(m_user->home().c_str(), 0, 0);
    EXPECT_EQ(Who(), "(nobody)");
    std::filesystem::remove_all(m_user->home());
    EXPECT_EQ(Who(), "(nobody)");
}

// On the real system the folders come from the password database; the variables the user set
// count only inside the user's home.
TEST_F(InvokingUserTest, FoldersOnTheRealSystemAreTheUsersOwn) {
    // With ZAVRO_ROOT unset, HomeFolder takes the home from the password entry of the PKEXEC_UID
    // account and ignores HOME=/root.
    const passwd* entry = ::getpwuid(m_account.uid);
    ASSERT_NE(entry, nullptr);
    const std::string home = entry->pw_dir;
    m_sandbox->SetEnv("ZAVRO_ROOT", std::nullopt);
    m_sandbox->SetEnv("HOME", "/root");
    m_sandbox->SetEnv("PKEXEC_UID", std::to_string(m_account.uid));
    EXPECT_EQ(HomeFolder(), home);

    // A value set in XDG_DATA_HOME or XDG_CONFIG_HOME is used only when it names a folder inside
    // the home, after a trailing slash is dropped. Anything else falls back to home/.local/share:
    // an empty value, the home itself, a relative path, a path outside the home, one with "." or
    // ".." components, or a sibling sharing the home's prefix. For example, home + "/data/" gives
    // home/data, but home + "/./data" falls back.
    const struct {
        std::string value;
        std::string dataFolder;
    } cases[] = {
        {"", home + "/.local/share"},
        {home + "/data", home + "/data"},
        {home + "/data/", home + "/data"},
        {"/etc", home + "/.local/share"},
        {home + "/../../etc", home + "/.local/share"},
        {home + "/./data", home + "/.local/share"},
        {home + "x/data", home + "/.local/share"},
        {"data", home + "/.local/share"},
        {home, home + "/.local/share"},
    };
    for (const auto& c : cases) {
        m_sandbox->SetEnv("XDG_DATA_HOME", c.value);
        EXPECT_EQ(KnownFolderPath(KnownFolder::AppData).value_or("(none)"), c.dataFolder) << c.value;
        m_sandbox->SetEnv("XDG_CONFIG_HOME", c.value);
        // When the value is rejected, the config folder falls back to home/.config, not
        // .local/share; otherwise it is the same accepted value.
        const std::string expectedConfig =
            c.dataFolder == home + "/.local/share" ? home + "/.config" : c.dataFolder;
        EXPECT_EQ(UserConfigFolder(), expectedConfig) << c.value;
    }

    // While working for the user, XDG_RUNTIME_DIR=/etc is ignored. The runtime folder is
    // /run/user/<uid> when that folder exists, and /tmp otherwise.
    m_sandbox->SetEnv("XDG_RUNTIME_DIR", "/etc");
    const std::string session = "/run/user/" + std::to_string(m_account.uid);
    EXPECT_EQ(RuntimeFolder(), std::filesystem::is_directory(session) ? session : "/tmp");

    // Root working for itself keeps its own variables.
    m_sandbox->SetEnv("PKEXEC_UID", std::nullopt);
    m_sandbox->SetEnv("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(KnownFolderPath(KnownFolder::AppData).value_or("(none)"), "/srv/data");
    EXPECT_EQ(RuntimeFolder(), "/etc");
}

// DesktopEnvironment takes HOME, USER and LOGNAME from the account, with HOME being the sandbox
// home here. It carries DISPLAY, XAUTHORITY, LANG and ZAVRO_ROOT across and supplies PATH and
// SHELL. It leaves out LD_PRELOAD, PKEXEC_UID and other variables of root's own, such as
// ZAVRO_TEST_ROOTS_OWN.
TEST_F(InvokingUserTest, DesktopEnvironmentIsTheUsersNotRoots) {
    m_sandbox->SetEnv("PKEXEC_UID", std::to_string(m_account.uid));
    m_sandbox->SetEnv("HOME", "/root");
    m_sandbox->SetEnv("USER", "root");
    m_sandbox->SetEnv("DISPLAY", ":9");
    m_sandbox->SetEnv("XAUTHORITY", "/home/someone/.Xauthority");
    m_sandbox->SetEnv("LANG", "de_DE.UTF-8");
    m_sandbox->SetEnv("LD_PRELOAD", "/tmp/preload.so");
    m_sandbox->SetEnv("ZAVRO_TEST_ROOTS_OWN", "1");
    const auto user = InvokingUser();
    ASSERT_TRUE(user);

    // has needs an exact NAME=value entry, while named accepts any entry starting with NAME=;
    // rfind from position 0 works as a prefix test.
    auto has = [](const std::vector<std::string>& environment, const std::string& entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    auto named = [](const std::vector<std::string>& environment, const std::string& name) {
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    };
    std::vector<std::string> environment = DesktopEnvironment(*user);
    EXPECT_TRUE(has(environment, "HOME=" + m_sandbox->root() + "/home"));
    EXPECT_TRUE(has(environment, "USER=" + m_account.name));
    EXPECT_TRUE(has(environment, "LOGNAME=" + m_account.name));
    EXPECT_TRUE(has(environment, "DISPLAY=:9"));
    EXPECT_TRUE(has(environment, "XAUTHORITY=/home/someone/.Xauthority"));
    EXPECT_TRUE(has(environment, "LANG=de_DE.UTF-8"));
    EXPECT_TRUE(has(environment, "ZAVRO_ROOT=" + m_sandbox->root()));
    EXPECT_TRUE(named(environment, "PATH"));
    EXPECT_TRUE(named(environment, "SHELL"));
    EXPECT_FALSE(named(environment, "LD_PRELOAD"));
    EXPECT_FALSE(named(environment, "ZAVRO_TEST_ROOTS_OWN"));
    EXPECT_FALSE(named(environment, "PKEXEC_UID"));

    // A runtime folder carried here is passed on only when it is the user's.
    m_sandbox->SetEnv("XDG_RUNTIME_DIR", m_sandbox->scratch());
    EXPECT_FALSE(named(DesktopEnvironment(*user), "XDG_RUNTIME_DIR")) << "root's folder";
    m_sandbox->SetEnv("XDG_RUNTIME_DIR", m_user->runtime());
    EXPECT_TRUE(has(DesktopEnvironment(*user), "XDG_RUNTIME_DIR=" + m_user->runtime()));
}

// UserFileIdentity applies the account's file-system identity to the constructing thread only, for
// the object's lifetime. Inside the scope, files and folders made there belong to the account, and
// root's files are refused. A thread started earlier and released while the identity is in force
// still reads root's secret. After the scope, root's access and its supplementary group count
// return.
TEST_F(InvokingUserTest, FileIdentityIsTheUsersOnThisThreadOnly) {
    m_sandbox->SetEnv("PKEXEC_UID", std::to_string(m_account.uid));
    const auto user = InvokingUser();
    ASSERT_TRUE(user);
    const std::string made = m_user->home() + "/made";
    const int rootsGroups = ::getgroups(0, nullptr);
    std::promise<void> go;
    std::promise<bool> reads;
    std::future<bool> otherThreadReads = reads.get_future();
    // The thread waits on go, so its open happens while the identity is in force; the get() inside
    // the scope blocks until it has tried.
    std::thread other([&, started = go.get_future()]() mutable {
        started.wait();
        const int fd = ::open(m_user->Victim("secret").c_str(), O_RDONLY);
        reads.set_value(fd >= 0);
        if (fd >= 0) ::close(fd);
    });
    {
        const UserFileIdentity identity(user);
        // A false identity means the switch failed, and the file checks that follow would then be
        // meaningless, so the test stops.
        ASSERT_TRUE(identity);
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(::mkdir((made + "-folder").c_str(), 0755), 0);
        EXPECT_LT(::open(m_user->Victim("secret").c_str(), O_RDONLY), 0) << "root's own file";
        EXPECT_LT(::open(m_user->Victim("shared").c_str(), O_WRONLY | O_APPEND), 0);
        EXPECT_NE(::mkdir(m_user->Victim("new").c_str(), 0755), 0) << "root's own folder";
        // A thread that was running before is still root meanwhile.
        go.set_value();
        EXPECT_TRUE(otherThreadReads.get());
    }
    other.join();
    // NotOwnedByAccount returns an empty string when the path belongs to the account.
    EXPECT_EQ(m_user->NotOwnedByAccount(made), "");
    EXPECT_EQ(m_user->NotOwnedByAccount(made + "-folder"), "");
    const int fd = ::open(m_user->Victim("secret").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << "root again after the scope";
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(::getgroups(0, nullptr), rootsGroups) << "root's own groups back";

    // Working for itself, nothing changes.
    const UserFileIdentity none(std::nullopt);
    EXPECT_TRUE(none);
    const int own = ::open(m_user->Victim("secret").c_str(), O_RDONLY);
    EXPECT_GE(own, 0);
    if (own >= 0) ::close(own);
    // VictimChanges being empty shows that none of root's files were altered during the test.
    EXPECT_EQ(m_user->VictimChanges(), "");
}

// A recorder on PATH writes its uid, gid, groups, working folder, arguments, environment and open
// files to record in the account's runtime folder. The checks show the program runs with the
// account's uid, gid and only that group, in the user's home, with the argument containing a space
// kept whole. Root-only variables and root's open descriptor do not reach it.
TEST_F(InvokingUserTest, ProgramsForTheUserRunAsTheUser) {
    const std::string bin = m_sandbox->scratch() + "/bin";
    std::filesystem::create_directories(bin);
    ::chmod(bin.c_str(), 0755);
    const std::string record = m_user->runtime() + "/record";
    ASSERT_TRUE(zavro::test::WriteIdentityRecorder(bin + "/recorder", record));
    m_sandbox->SetEnv("PATH", bin + ":/usr/bin:/bin");
    m_sandbox->SetEnv("DISPLAY", ":9");
    m_sandbox->SetEnv("ZAVRO_TEST_ROOTS_OWN", "1");
    m_sandbox->SetEnv("PKEXEC_UID", std::to_string(m_account.uid));
    // A root-only file open here must not reach the user's program.
    const int secret = ::open(m_user->Victim("secret").c_str(), O_RDWR);
    ASSERT_GE(secret, 0);

    uint32_t error = 0;
    EXPECT_TRUE(
        Process::StartArgumentsForUser({"recorder", "https://example.com/a b"}, std::string(), &error))
        << error;
    zavro::test::IdentityRecord run = zavro::test::ReadIdentityRecord(record);
    ::close(secret);
    ASSERT_TRUE(run.present);
    EXPECT_EQ(run.uid, std::to_string(m_account.uid));
    EXPECT_EQ(run.gid, std::to_string(m_account.gid));
    EXPECT_EQ(run.groups, std::to_string(m_account.gid)) << "no group of root's";
    EXPECT_EQ(run.folder, m_user->home());
    EXPECT_EQ(run.arguments, std::vector<std::string>{"https://example.com/a b"});
    EXPECT_EQ(run.environment["HOME"], m_user->home());
    EXPECT_EQ(run.environment["USER"], m_account.name);
    EXPECT_EQ(run.environment["DISPLAY"], ":9");
    EXPECT_EQ(run.environment.count("ZAVRO_TEST_ROOTS_OWN"), 0u);
    EXPECT_EQ(run.environment.count("PKEXEC_UID"), 0u);
    // No open file in the program's record may have a path containing "victims", so the secret
    // descriptor was not inherited.
    EXPECT_EQ(run.openFiles.find("victims"), std::string::npos) << run.openFiles;

    // A command line with a working folder, and the failures the caller is told of.
    std::filesystem::remove(record);
    // StartForUser takes a single command line with a quoted program path and runs it in the given
    // working folder.
    EXPECT_TRUE(Process::StartForUser("\"" + bin + "/recorder\" one", m_user->runtime(), &error)) << error;
    run = zavro::test::ReadIdentityRecord(record);
    EXPECT_EQ(run.folder, m_user->runtime());
    EXPECT_EQ(run.arguments, std::vector<std::string>{"one"});
    // Failures map to codes: a program not found on PATH gives ERROR_FILE_NOT_FOUND, a missing
    // working folder gives ERROR_DIRECTORY, and a program with mode 0700 that the account cannot
    // execute gives ERROR_ACCESS_DENIED.
    EXPECT_FALSE(Process::StartArgumentsForUser({"no-such-program"}, std::string(), &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(
        Process::StartArgumentsForUser({bin + "/recorder"}, m_sandbox->scratch() + "/missing", &error));
    EXPECT_EQ(error, ERROR_DIRECTORY);
    ASSERT_EQ(::chmod((bin + "/recorder").c_str(), 0700), 0);
    EXPECT_FALSE(Process::StartArgumentsForUser({bin + "/recorder"}, std::string(), &error))
        << "root's own program, which the user may not run";
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);

    // Root working for itself starts the program as itself, as it always did.
    ASSERT_EQ(::chmod((bin + "/recorder").c_str(), 0755), 0);
    // Without PKEXEC_UID, the program runs as root, uid "0". The test waits on the returned
    // process before reading the record, since nothing else orders the recorder's write before the
    // read.
    m_sandbox->SetEnv("PKEXEC_UID", std::nullopt);
    std::filesystem::remove(record);
    auto own = Process::StartArgumentsForUser({"recorder"}, std::string(), &error);
    ASSERT_TRUE(own);
    own->Wait(-1);
    EXPECT_EQ(zavro::test::ReadIdentityRecord(record).uid, "0");
}

}  // namespace
