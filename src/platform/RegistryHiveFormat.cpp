#include "platform/RegistryHiveFormat.h"

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace zavro::platform {

namespace {

// Names are kept as created (name) and compared through their folded form (fold); the
// ordering of enumerations is the byte order of the fold, i.e. the code point order of the
// upper-cased name. Ids are never reused, so a handle to a deleted key cannot reach a newer one.
// Hives on disk carry exactly these statements in their schema: they must never change.
constexpr const char* kTablesSql =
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
    " PRIMARY KEY(key, fold)) WITHOUT ROWID;";

// One row of sqlite_master: type, name, table name, statement (empty for automatic indexes).
using SchemaRow = std::tuple<std::string, std::string, std::string, std::string>;

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? text : "";
}

int ReadInteger(sqlite3* db, const char* sql, int64_t& value) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

int ReadSchema(sqlite3* db, std::vector<SchemaRow>& rows) {
    rows.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
                                -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rows.emplace_back(ColumnText(stmt, 0), ColumnText(stmt, 1), ColumnText(stmt, 2), ColumnText(stmt, 3));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The schema a hive has, as SQLite records it: made once in a scratch in-memory database, so
// the comparison does not depend on how SQLite spells the statements it stores.
const std::vector<SchemaRow>& ExpectedSchema() {
    static std::vector<SchemaRow> rows;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, kTablesSql, nullptr, nullptr, nullptr) == SQLITE_OK)
            ReadSchema(db, rows);
        sqlite3_close_v2(db);
    });
    return rows;
}

}  // namespace

int IdentifyHive(sqlite3* db, HiveFormat& format) {
    int64_t applicationId = 0, version = 0;
    std::vector<SchemaRow> schema;
    // The header fields and the schema are read from one snapshot: another process may create
    // the hive in between, and a mix of before and after would look like someone else's file.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    int rc = ownTransaction ? sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = ReadInteger(db, "PRAGMA application_id", applicationId);
    if (rc == SQLITE_OK) rc = ReadInteger(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK) rc = ReadSchema(db, schema);
    if (ownTransaction && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;

    if (schema.empty() && applicationId == 0 && version == 0) {
        format = HiveFormat::Empty;
    } else if (version != kRegistrySchemaVersion || schema != ExpectedSchema()) {
        // Some other program's database, or a hive of a newer layout: left untouched either way.
        format = HiveFormat::Foreign;
    } else if (applicationId == kRegistryApplicationId) {
        format = HiveFormat::Ours;
    } else {
        format = applicationId == 0 ? HiveFormat::OursOlder : HiveFormat::Foreign;
    }
    return SQLITE_OK;
}

int CreateHiveSchema(sqlite3* db) {
    int rc = sqlite3_exec(db, kTablesSql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '')",
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = StampHive(db);
    return rc;
}

int StampHive(sqlite3* db) {
    const std::string sql = "PRAGMA application_id = " + std::to_string(kRegistryApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kRegistrySchemaVersion) + ";";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace zavro::platform
