#pragma once
// The database under the registry: one SQLite file per hive, reached through one connection
// per thread and hive, opened lazily. Every operation runs as one transaction; a writer that
// finds the hive locked waits (bounded), and a damaged file is reported, never replaced.
// Internal to the registry; callers use Registry.h.
//
// SQLite keeps per-process lock bookkeeping, so a child made with fork() (and no exec) should
// only use the registry when its parent had no hive open at the time of the fork.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace zavro::platform {

// The row of a hive's root key.
inline constexpr int64_t kRegistryRootKeyId = 1;

// The hive's database file (machine.db or user.db in its hive folder).
std::string RegistryHiveFile(RegistryHive hive);

// How long an operation waits for a hive that another connection holds locked before it gives
// up with ERROR_LOCK_VIOLATION.
void SetRegistryBusyTimeout(int milliseconds);
int RegistryBusyTimeout();

class RegistryTransaction {
public:
    RegistryTransaction(sqlite3* db, bool writing) : m_db(db), m_writing(writing) {}

    sqlite3* db() const { return m_db; }
    bool writing() const { return m_writing; }
    // A database call failed: the transaction is rolled back and retried or reported.
    void Fail(int sqliteCode);
    bool Failed() const { return m_failure != SQLITE_OK; }
    int failure() const { return m_failure; }
    int64_t LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

private:
    sqlite3* m_db;
    bool m_writing;
    int m_failure = SQLITE_OK;
};

// One prepared statement; a failure is recorded in the transaction, so callers check
// tx.Failed() once after a sequence of calls.
class RegistryStatement {
public:
    RegistryStatement(RegistryTransaction& tx, const char* sql);
    ~RegistryStatement();
    RegistryStatement(const RegistryStatement&) = delete;
    RegistryStatement& operator=(const RegistryStatement&) = delete;

    RegistryStatement& Bind(int index, int64_t value);
    RegistryStatement& Bind(int index, std::string_view text);
    RegistryStatement& Bind(int index, const std::vector<uint8_t>& blob);

    // true while there is a row; false at the end and on failure.
    bool Next();
    // Steps to the end; false on failure.
    bool Run();

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;

private:
    RegistryTransaction& m_tx;
    sqlite3_stmt* m_stmt = nullptr;
};

enum class HiveAccess {
    Read,           // a missing hive reads as empty
    Write,          // the hive (folder, file, tables) is created when missing
    WriteExisting,  // a change that only makes sense where the hive already exists
};

using RegistryBody = std::function<uint32_t(RegistryTransaction&)>;

// Runs body in one transaction on the hive's database and commits when it returns 0 (a
// non-zero result rolls back). A hive that does not exist yet gives missingHiveResult without
// running body (except for HiveAccess::Write). Database failures become system error codes.
uint32_t RunRegistryTransaction(RegistryHive hive, HiveAccess access, uint32_t missingHiveResult,
                                const RegistryBody& body);

// The system error code for a failed SQLite call.
uint32_t ErrorFromSqlite(int sqliteCode, bool writing);

}  // namespace zavro::platform
