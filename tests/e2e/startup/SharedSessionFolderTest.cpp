// The real zavro-setup run by root without a session (cron, a script): its runtime folder is then
// one every account can write, as /tmp is (here the sandbox's session folder made like /tmp), where
// another account can take the lock's name first. Root keeps its lock in a folder of its own
// instead, and what stands in its way there is said, never taken for another running installer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;

constexpr const char* kLockFileName = "zavro-Local_{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}.lock";
constexpr int kInvalidCommandLine = 1639 % 256;
constexpr int kInstallFailed = 1603 % 256;

// A lock file at path that the account made and holds until the object goes, as a process of
// that account would.
class LockHeldByAccount {
public:
    LockHeldByAccount(const Account& account, const std::string& path) {
        int release[2];
        if (::pipe2(release, O_CLOEXEC) != 0) return;
        m_held = DoAs(account, [&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
            // The holder outlives this step, keeping the lock, until the other end of the pipe closes.
            if (::fork() == 0) {
                ::close(release[1]);
                char byte = 0;
                (void)!::read(release[0], &byte, 1);
                ::_exit(0);
            }
            return true;
        });
        ::close(release[0]);
        m_release = release[1];
    }
    ~LockHeldByAccount() {
        if (m_release >= 0) ::close(m_release);
    }
    LockHeldByAccount(const LockHeldByAccount&) = delete;
    LockHeldByAccount& operator=(const LockHeldByAccount&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held = false;
    int m_release = -1;
};

class SharedSessionFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto account = SecondAccount(&why);
        if (!account) GTEST_SKIP() << why;
        m_account = *account;
        m_sandbox = std::make_unique<TestSandbox>();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES",
                                 "LANGUAGE", "PKEXEC_UID", "SUDO_UID", "XDG_RUNTIME_DIR"})
            m_sandbox->SetEnv(name, std::nullopt);
        m_sandbox->SetEnv("LANG", "en_US.UTF-8");
        m_runtime = m_sandbox->SharedFolder("run");
        ASSERT_NE(m_runtime, "");
    }

    // An unattended run whose command line is refused: it is read only once the lock is held, so
    // the refusal shows that the run got past the lock.
    ProgramOutput UnattendedRun() const {
        return RunProgramSeparately({BuildProgram("zavro-setup"), "/Q", "/PAGE", "none"});
    }

    Account m_account;
    std::unique_ptr<TestSandbox> m_sandbox;
    std::string m_runtime;
};

TEST_F(SharedSessionFolderTest, RootGoesOnWhenAnotherAccountHoldsTheLocksNameInTheSharedFolder) {
    const LockHeldByAccount held(m_account, m_runtime + "/" + kLockFileName);
    ASSERT_TRUE(held.held());

    const ProgramOutput run = UnattendedRun();
    EXPECT_EQ(run.exitCode, kInvalidCommandLine) << run.out << run.err;
    EXPECT_NE(run.err.find("(exit status 1639)"), std::string::npos) << run.err;
    // Its lock lies where only root can write.
    struct stat lock {};
    ASSERT_EQ(::lstat((m_runtime + "/zavro/" + kLockFileName).c_str(), &lock), 0);
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_uid, 0u);
}

TEST_F(SharedSessionFolderTest, RootsLockFolderTakenByAnotherAccountEndsTheRunWithItsReason) {
    ASSERT_TRUE(DoAs(m_account, [&] { return ::mkdir((m_runtime + "/zavro").c_str(), 0777) == 0; }));

    const ProgramOutput run = UnattendedRun();
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot take its single-instance lock " + m_runtime + "/zavro/" + kLockFileName),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(exit status 1603)"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(m_runtime + "/zavro/" + kLockFileName));
}

}  // namespace
