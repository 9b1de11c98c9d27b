// Several threads and several processes share a hive without losing a write.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"

using namespace zavro::platform;

namespace {

// An empty subclass, so these tests get their own fixture name on top of the shared sandbox.
class RegistryConcurrency : public RegistrySandbox {};

// Every writer and reader shares this one key, so they all contend on the same hive rows.
constexpr const char* kKey = "Software\\VODUZad\\Shared";

// Writes count values named "<prefix><i>" = i, each through a fresh key handle; false at the first failure.
bool WriteValues(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        // A new handle per value means each write opens the key again and competes with the other
        // writers from the start.
        RegistryKey key;
        if (RegistryKey::Create(RegistryHive::LocalMachine, kKey, key) != ERROR_SUCCESS) return false;
        if (key.SetDWord(prefix + std::to_string(i), static_cast<uint32_t>(i)) != ERROR_SUCCESS) return false;
    }
    return true;
}

void ExpectAllValues(const std::vector<std::string>& prefixes, int count) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, kKey, key), ERROR_SUCCESS);
    for (const std::string& prefix : prefixes) {
        for (int i = 0; i < count; ++i) {
            uint32_t value = 0;
            ASSERT_EQ(key.QueryDWord(prefix + std::to_string(i), value), ERROR_SUCCESS) << prefix << i;
            EXPECT_EQ(value, static_cast<uint32_t>(i));
        }
    }
    std::string name;
    RegistryValue value;
    // No value may exist beyond the expected ones. With 2 prefixes × 300, index 600 is past the
    // end and must give ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(key.EnumValue(static_cast<uint32_t>(prefixes.size() * count), name, value),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 300;
    const std::vector<std::string> prefixes{"first", "second"};
    // The pipe is a start gate. A read on it returns 0 (end of file) only once every write end in
    // every process is closed.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const std::string& prefix : prefixes) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            // Both start writing when the parent closes the gate.
            const bool released = ::read(gate[0], &go, 1) == 0;
            ::_exit(released && WriteValues(prefix, kCount) ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child fails if the gate was not released cleanly or any write failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
    }
    ExpectAllValues(prefixes, kCount);
}

TEST_F(RegistryConcurrency, ThreadsWritingWhileOthersReadLoseNothing) {
    constexpr int kCount = 150;
    const std::vector<std::string> prefixes{"a", "b", "c", "d"};
    std::atomic<bool> writing{true};
    std::atomic<int> readFailures{0};
    std::thread reader([&] {
        while (writing) {
            RegistryKey key;
            uint32_t rc = RegistryKey::Open(RegistryHive::LocalMachine, kKey, key);
            std::string name;
            RegistryValue value;
            for (uint32_t i = 0; rc == ERROR_SUCCESS; ++i) rc = key.EnumValue(i, name, value);
            // ERROR_FILE_NOT_FOUND is normal before the first writer creates the key, and
            // ERROR_NO_MORE_ITEMS is the normal end of enumeration; any other code counts as a
            // failure.
            if (rc != ERROR_NO_MORE_ITEMS && rc != ERROR_FILE_NOT_FOUND) ++readFailures;
        }
    });
    std::vector<std::thread> writers;
    std::atomic<int> writeFailures{0};
    for (const std::string& prefix : prefixes) {
        writers.emplace_back([&, prefix] {
            if (!WriteValues(prefix, kCount)) ++writeFailures;
        });
    }
    for (std::thread& writer : writers) writer.join();
    // The flag is cleared only after all writers finish, so the reader runs throughout the writes.
    writing = false;
    reader.join();
    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(readFailures, 0);
    ExpectAllValues(prefixes, kCount);
}

TEST_F(RegistryConcurrency, HiveLockedBeyondTheTimeoutFailsTheWriteOnly) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, kKey, key), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWord("Before", 1), ERROR_SUCCESS);

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(HiveFile(RegistryHive::LocalMachine).c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes the database's write lock at once and holds it until ROLLBACK.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    SetRegistryBusyTimeout(200);

    // The write gives up after the busy timeout set at 642 and reports ERROR_LOCK_VIOLATION; it
    // does not wait indefinitely.
    EXPECT_EQ(key.SetDWord("During", 2), ERROR_LOCK_VIOLATION);
    uint32_t before = 0;
    EXPECT_EQ(key.QueryDWord("Before", before), ERROR_SUCCESS);  // readers are not held up
    EXPECT_EQ(before, 1u);

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(key.SetDWord("After", 3), ERROR_SUCCESS);
    RegistryValue during;
    // The failed write left nothing behind, and the lock's release lets the next write succeed.
    EXPECT_EQ(key.QueryValue("During", during), ERROR_FILE_NOT_FOUND);
}

}  // namespace
