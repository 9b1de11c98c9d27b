// The session lock of an ordinary account whose runtime folder every account can write (/tmp,
// without a session): a file another account made at the lock's name is refused as such, never
// taken for another running instance.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/ErrorCodes.h"
#include "platform/InstanceLock.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;
using namespace zavro::test;

constexpr const char* kLockName = "Local\\{shared-folder-test}";

class SharedLockFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto account = SecondAccount(&why);
        if (!account) GTEST_SKIP() << why;
        m_account = *account;
        m_sandbox = std::make_unique<TestSandbox>();
        m_sandbox->SetEnv("PKEXEC_UID", std::nullopt);
        m_sandbox->SetEnv("SUDO_UID", std::nullopt);
        m_runtime = m_sandbox->SharedFolder("run");
        ASSERT_NE(m_runtime, "");
    }

    // What the account gets when it takes the lock.
    uint32_t AccountTakesTheLock() const {
        uint32_t result = 0xFFFFFFFF;
        int report[2];
        if (::pipe(report) != 0) return result;
        DoAs(m_account, [&] {
            uint32_t error = 0;
            const auto lock = InstanceLock::Acquire(kLockName, &error);
            if (lock && lock->path() != LockFile()) error = 0xFFFFFFFE;
            return ::write(report[1], &error, sizeof error) == sizeof error;
        });
        ::close(report[1]);
        if (::read(report[0], &result, sizeof result) != sizeof result) result = 0xFFFFFFFF;
        ::close(report[0]);
        return result;
    }

    std::string LockFile() const { return m_runtime + "/zavro-Local_{shared-folder-test}.lock"; }

    Account m_account;
    std::unique_ptr<TestSandbox> m_sandbox;
    std::string m_runtime;
};

TEST_F(SharedLockFolderTest, AnotherAccountsFileAtTheLocksNameIsRefusedNotTakenForARunningInstance) {
    // Root's file at the name, open to everyone and held, as anyone else's could be.
    const int held = ::open(LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::fchmod(held, 0666), 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(AccountTakesTheLock(), ERROR_FILE_EXISTS);
    ::close(held);

    // The account's own file at that name is its lock, made fresh or left from an earlier run.
    ASSERT_TRUE(std::filesystem::remove(LockFile()));
    EXPECT_EQ(AccountTakesTheLock(), ERROR_SUCCESS);
    EXPECT_EQ(AccountTakesTheLock(), ERROR_SUCCESS);
}

}  // namespace
