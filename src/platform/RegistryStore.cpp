#include "platform/RegistryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"

namespace zavro::platform {

namespace {

constexpr int kSchemaVersion = 1;
// Retries cover the few cases where SQLite reports a lock at once instead of waiting for it.
constexpr int kMaxAttempts = 50;

std::atomic<int> g_busyTimeoutMs{5000};

// Names are kept as created (name) and compared through their folded form (fold); the
// ordering of enumerations is the byte order of the fold, i.e. the code point order of the
// upper-cased name. Ids are never reused, so a handle to a deleted key cannot reach a newer one.
constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');"
    "PRAGMA user_version = 1;";  // kSchemaVersion

bool IsBusy(int sqliteCode) {
    const int primary = sqliteCode & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One thread's connection to one hive. The file is identified by path and inode, so a hive
// that was removed or replaced (another sandbox, a restored backup) is opened afresh.
struct HiveConnection {
    sqlite3* db = nullptr;
    std::string file;
    dev_t device = 0;
    ino_t inode = 0;
    pid_t owner = 0;
    bool schemaReady = false;

    bool Matches(const std::string& path, const struct stat& st) const {
        return db && owner == ::getpid() && file == path && device == st.st_dev && inode == st.st_ino;
    }

    void Close() {
        // A connection inherited through fork() belongs to the parent; closing it here could
        // disturb the parent's locks, so the child only forgets it.
        if (db && owner == ::getpid()) sqlite3_close_v2(db);
        db = nullptr;
        schemaReady = false;
    }

    ~HiveConnection() { Close(); }
};

thread_local HiveConnection t_connections[2];

HiveConnection& ConnectionFor(RegistryHive hive) {
    return t_connections[hive == RegistryHive::LocalMachine ? 0 : 1];
}

struct Acquisition {
    uint32_t error = ERROR_SUCCESS;
    int sqliteCode = SQLITE_OK;  // set when the database refused, so that a lock can be retried
    bool missing = false;
    HiveConnection* connection = nullptr;
};

Acquisition Failure(int sqliteCode, bool writing) {
    Acquisition result;
    result.sqliteCode = sqliteCode;
    result.error = ErrorFromSqlite(sqliteCode, writing);
    return result;
}

Acquisition OpenConnection(HiveConnection& conn, const std::string& file, bool create) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, RegistryBusyTimeout());
        // The write-ahead log and its index stay when the last writer closes: a user who may only
        // read the machine hive can open it read-only then, but could never create them.
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // journal_mode reads the file's header first, so a file that is not a database fails here.
        rc = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                          "PRAGMA journal_size_limit=1048576;",
                          nullptr, nullptr, nullptr);
    }
    struct stat st {};
    if (rc == SQLITE_OK && ::stat(file.c_str(), &st) != 0) rc = SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return Failure(rc, create);
    }
    conn.db = db;
    conn.file = file;
    conn.device = st.st_dev;
    conn.inode = st.st_ino;
    conn.owner = ::getpid();
    conn.schemaReady = false;
    Acquisition result;
    result.connection = &conn;
    return result;
}

Acquisition Acquire(RegistryHive hive, bool create) {
    HiveConnection& conn = ConnectionFor(hive);
    const std::string file = RegistryHiveFile(hive);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        conn.Close();
        Acquisition result;
        if (err != ENOENT) {
            result.error = ErrorFromErrno(err);
        } else if (!create) {
            result.missing = true;
        } else if (!CreateFolderTree(file.substr(0, file.rfind('/')))) {
            result.error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_CANTWRITE;
        } else {
            return OpenConnection(conn, file, create);
        }
        return result;
    }
    if (conn.Matches(file, st)) {
        sqlite3_busy_timeout(conn.db, RegistryBusyTimeout());
        Acquisition result;
        result.connection = &conn;
        return result;
    }
    conn.Close();
    return OpenConnection(conn, file, create);
}

// Reads the schema version inside the open transaction; -1 on failure.
int SchemaVersion(RegistryTransaction& tx) {
    RegistryStatement version(tx, "PRAGMA user_version");
    return version.Next() ? static_cast<int>(version.Int(0)) : -1;
}

void EndTransaction(sqlite3* db, const char* sql) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

struct Attempt {
    uint32_t result = ERROR_SUCCESS;
    bool retry = false;
};

Attempt Retry() {
    Attempt attempt;
    attempt.retry = true;
    return attempt;
}

Attempt Finish(uint32_t result) {
    Attempt attempt;
    attempt.result = result;
    return attempt;
}

// A failed transaction: rolled back; a lock is retried, anything else closes the connection so
// that the next operation looks at the file afresh.
Attempt Abandon(HiveConnection& conn, int sqliteCode, bool writing) {
    EndTransaction(conn.db, "ROLLBACK");
    if (IsBusy(sqliteCode)) return Retry();
    conn.Close();
    return Finish(ErrorFromSqlite(sqliteCode, writing));
}

Attempt TryOnce(RegistryHive hive, HiveAccess access, uint32_t missingHiveResult, const RegistryBody& body) {
    const bool writing = access != HiveAccess::Read;
    const Acquisition acquired = Acquire(hive, access == HiveAccess::Write);
    if (IsBusy(acquired.sqliteCode)) return Retry();
    if (acquired.error != ERROR_SUCCESS) return Finish(acquired.error);
    if (acquired.missing) return Finish(missingHiveResult);

    HiveConnection& conn = *acquired.connection;
    // IMMEDIATE takes the write lock up front, so two writers never both read and then collide.
    const int begun = sqlite3_exec(conn.db, writing ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
    if (begun != SQLITE_OK) return Abandon(conn, begun, writing);

    RegistryTransaction tx(conn.db, writing);
    bool createdSchema = false;
    if (!conn.schemaReady) {
        const int version = SchemaVersion(tx);
        if (tx.Failed()) return Abandon(conn, tx.failure(), writing);
        if (version == 0) {
            if (access != HiveAccess::Write) {
                EndTransaction(conn.db, "ROLLBACK");
                return Finish(missingHiveResult);
            }
            const int created = sqlite3_exec(conn.db, kSchemaSql, nullptr, nullptr, nullptr);
            if (created != SQLITE_OK) return Abandon(conn, created, writing);
            createdSchema = true;
        } else if (version != kSchemaVersion) {
            // A database of some other program or of a newer layout: leave it untouched.
            EndTransaction(conn.db, "ROLLBACK");
            conn.Close();
            return Finish(ERROR_BADDB);
        } else {
            conn.schemaReady = true;
        }
    }

    const uint32_t result = body(tx);
    if (tx.Failed()) return Abandon(conn, tx.failure(), writing);
    if (result != ERROR_SUCCESS) {
        EndTransaction(conn.db, "ROLLBACK");
        return Finish(result);
    }
    const int committed = sqlite3_exec(conn.db, "COMMIT", nullptr, nullptr, nullptr);
    if (committed != SQLITE_OK) return Abandon(conn, committed, writing);
    if (createdSchema) conn.schemaReady = true;
    return Finish(ERROR_SUCCESS);
}

}  // namespace

std::string RegistryHiveFile(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? MachineHiveFolder() + "/machine.db"
                                              : UserHiveFolder() + "/user.db";
}

void SetRegistryBusyTimeout(int milliseconds) {
    g_busyTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
}

int RegistryBusyTimeout() {
    return g_busyTimeoutMs;
}

void RegistryTransaction::Fail(int sqliteCode) {
    if (m_failure == SQLITE_OK) m_failure = sqliteCode;
}

RegistryStatement::RegistryStatement(RegistryTransaction& tx, const char* sql) : m_tx(tx) {
    if (tx.Failed()) return;
    const int rc = sqlite3_prepare_v2(tx.db(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) tx.Fail(rc);
}

RegistryStatement::~RegistryStatement() {
    sqlite3_finalize(m_stmt);
}

RegistryStatement& RegistryStatement::Bind(int index, int64_t value) {
    if (m_stmt) {
        const int rc = sqlite3_bind_int64(m_stmt, index, value);
        if (rc != SQLITE_OK) m_tx.Fail(rc);
    }
    return *this;
}

RegistryStatement& RegistryStatement::Bind(int index, std::string_view text) {
    if (m_stmt) {
        const int rc =
            sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK) m_tx.Fail(rc);
    }
    return *this;
}

RegistryStatement& RegistryStatement::Bind(int index, const std::vector<uint8_t>& blob) {
    if (m_stmt) {
        // A null pointer would bind NULL; an empty value is an empty blob.
        static const uint8_t kEmpty = 0;
        const int rc = sqlite3_bind_blob64(m_stmt, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                                           SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) m_tx.Fail(rc);
    }
    return *this;
}

bool RegistryStatement::Next() {
    if (!m_stmt || m_tx.Failed()) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) m_tx.Fail(rc);
    return false;
}

bool RegistryStatement::Run() {
    while (Next()) {
    }
    return !m_tx.Failed();
}

int64_t RegistryStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::string RegistryStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                : std::string();
}

std::vector<uint8_t> RegistryStatement::Blob(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

uint32_t RunRegistryTransaction(RegistryHive hive, HiveAccess access, uint32_t missingHiveResult,
                                const RegistryBody& body) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(RegistryBusyTimeout());
    for (int attempt = 1;; ++attempt) {
        const Attempt outcome = TryOnce(hive, access, missingHiveResult, body);
        if (!outcome.retry) return outcome.result;
        if (attempt >= kMaxAttempts || Clock::now() >= deadline) return ERROR_LOCK_VIOLATION;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 20)));
    }
}

uint32_t ErrorFromSqlite(int sqliteCode, bool writing) {
    if (sqliteCode == SQLITE_CONSTRAINT_FOREIGNKEY) return ERROR_KEY_DELETED;
    switch (sqliteCode & 0xFF) {
        case SQLITE_OK:
            return ERROR_SUCCESS;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_LOCK_VIOLATION;
        case SQLITE_NOTADB:
        case SQLITE_ERROR:  // tables missing or of another shape
        case SQLITE_SCHEMA:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            return ERROR_BADDB;
        case SQLITE_CORRUPT:
            return ERROR_REGISTRY_CORRUPT;
        case SQLITE_IOERR:
            return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
        case SQLITE_FULL:
            return ERROR_DISK_FULL;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_CANTOPEN:
            return ERROR_CANTOPEN;
        case SQLITE_NOMEM:
            return ERROR_OUTOFMEMORY;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

}  // namespace zavro::platform
