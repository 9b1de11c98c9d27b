#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/HiveSafety.h"
#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/RegistryHiveFormat.h"
#include "platform/UserFileIdentity.h"

namespace zavro::platform {

namespace {

// Retries cover the few cases where SQLite reports a lock at once instead of waiting for it.
constexpr int kMaxAttempts = 50;

std::atomic<int> g_busyTimeoutMs{5000};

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
    // Opened as an unchanging file because its place cannot be written; such a connection
    // serves one operation only, so a change made meanwhile by someone who may write is seen.
    bool immutable = false;

    bool Matches(const std::string& path, const struct stat& st) const {
        return db && !immutable && owner == ::getpid() && file == path && device == st.st_dev &&
               inode == st.st_ino;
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

// Why this thread's last operation refused its hive.
thread_local std::string t_refusal;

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

// A read that failed because SQLite could not make the hive's -wal or -shm file beside it
// (a folder the user may not write, a read-only file system).
bool IsUnwritablePlace(int sqliteCode) {
    const int primary = sqliteCode & 0xFF;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Whether the write-ahead log holds anything; without it the main file holds the whole hive.
bool HasWriteAheadContent(const std::string& file) {
    struct stat st {};
    return ::stat((file + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

bool IsReadableFile(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

std::string FileUri(const std::string& path, const char* query) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 0xF]);
        }
    }
    return uri + "?" + query;
}

// Opens the file and tells what it holds, before anything could change it: another program's
// database must stay exactly as it is. A hive that can only be read without its -wal and
// -shm files is opened as an unchanging file when allowed.
int OpenAndIdentify(const std::string& file, bool create, bool readOnlyFallback, sqlite3*& db,
                    HiveFormat& format, bool& immutable) {
    immutable = false;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, RegistryBusyTimeout());
        rc = IdentifyHive(db, format);
    }
    if (rc == SQLITE_OK || !readOnlyFallback || !IsUnwritablePlace(rc) || !IsReadableFile(file) ||
        HasWriteAheadContent(file))
        return rc;
    sqlite3_close_v2(db);
    db = nullptr;
    const int fallback =
        sqlite3_open_v2(FileUri(file, "immutable=1").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (fallback == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        if (IdentifyHive(db, format) == SQLITE_OK) {
            immutable = true;
            return SQLITE_OK;
        }
    }
    return rc;  // the first failure tells best what is wrong
}

Acquisition OpenConnection(HiveConnection& conn, const std::string& file, bool create,
                           bool readOnlyFallback) {
    sqlite3* db = nullptr;
    HiveFormat format = HiveFormat::Empty;
    bool immutable = false;
    int rc = OpenAndIdentify(file, create, readOnlyFallback, db, format, immutable);
    if (rc == SQLITE_OK && format == HiveFormat::Foreign) rc = SQLITE_NOTADB;
    if (rc == SQLITE_OK && !immutable) {
        // The write-ahead log and its index stay when the last writer closes: a user who may only
        // read the machine hive can open it read-only then, but could never create them.
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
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
    conn.immutable = immutable;
    Acquisition result;
    result.connection = &conn;
    return result;
}

Acquisition Refusal(std::string why) {
    t_refusal = std::move(why);
    Acquisition result;
    result.error = ERROR_ACCESS_DENIED;
    return result;
}

// A new hive's file, made before SQLite opens it (an empty file is an empty database) so that its
// mode is the one meant whatever the umask; SQLite gives the -wal and -shm files the same mode.
bool CreateHiveFile(RegistryHive hive, const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    const bool set = SetExactMode(fd, hive == RegistryHive::LocalMachine ? 0644 : 0600);
    ::close(fd);
    return set;
}

Acquisition Acquire(RegistryHive hive, bool create, bool readOnlyFallback) {
    HiveConnection& conn = ConnectionFor(hive);
    const std::string file = RegistryHiveFile(hive);
    const std::string folder = file.substr(0, file.rfind('/'));
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        conn.Close();
        Acquisition result;
        if (err != ENOENT) {
            result.error = ErrorFromErrno(err);
        } else if (!create) {
            result.missing = true;
        } else if (!CreateFolderTree(
                       folder, hive == RegistryHive::LocalMachine ? kSharedFolderMode : kPrivateFolderMode)) {
            result.error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_CANTWRITE;
        } else if (std::string why; !HiveIsSafe(hive, file, why)) {
            return Refusal(std::move(why));
        } else if (!CreateHiveFile(hive, file)) {
            result.error = ErrorFromErrno(errno);
        } else {
            return OpenConnection(conn, file, create, readOnlyFallback);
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
    if (std::string why; !HiveIsSafe(hive, file, why)) return Refusal(std::move(why));
    return OpenConnection(conn, file, create, readOnlyFallback);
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
    const Acquisition acquired = Acquire(hive, access == HiveAccess::Write, access == HiveAccess::Read);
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
        // Looked at again inside the transaction: another process may have created the hive since.
        HiveFormat format = HiveFormat::Empty;
        const int identified = IdentifyHive(conn.db, format);
        if (identified != SQLITE_OK) return Abandon(conn, identified, writing);
        int changed = SQLITE_OK;
        switch (format) {
            case HiveFormat::Empty:
                if (access != HiveAccess::Write) {
                    EndTransaction(conn.db, "ROLLBACK");
                    return Finish(missingHiveResult);
                }
                changed = CreateHiveSchema(conn.db);
                createdSchema = true;
                break;
            case HiveFormat::OursOlder:
                // Stamped on its first change, so that it is recognised by its header from then on.
                if (writing) {
                    changed = StampHive(conn.db);
                    createdSchema = true;
                }
                break;
            case HiveFormat::Ours:
                conn.schemaReady = true;
                break;
            case HiveFormat::Foreign:
                EndTransaction(conn.db, "ROLLBACK");
                conn.Close();
                return Finish(ERROR_BADDB);
        }
        if (changed != SQLITE_OK) return Abandon(conn, changed, writing);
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
    // The user hive lies in the user's folders: an elevated copy reaches it as that user, so its
    // folder, database and the journal files SQLite opens along the way are the user's.
    const UserFileIdentity identity(hive == RegistryHive::CurrentUser ? InvokingUser() : std::nullopt);
    if (!identity) return ERROR_ACCESS_DENIED;
    t_refusal.clear();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(RegistryBusyTimeout());
    for (int attempt = 1;; ++attempt) {
        const Attempt outcome = TryOnce(hive, access, missingHiveResult, body);
        if (!outcome.retry) return outcome.result;
        if (attempt >= kMaxAttempts || Clock::now() >= deadline) return ERROR_LOCK_VIOLATION;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 20)));
    }
}

std::string RegistryRefusal() {
    return t_refusal;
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
