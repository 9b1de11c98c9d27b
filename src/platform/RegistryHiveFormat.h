#pragma once
// The layout of a hive's database, and how a hive is told apart from any other SQLite file
// that may lie in its place. Internal to the registry.

#include <sqlite3.h>

#include <cstdint>

namespace zavro::platform {

// Stamped into the header of every hive ("ZAVR"), so other programs' databases are never
// mistaken for one.
inline constexpr int32_t kRegistryApplicationId = 0x5A415652;
inline constexpr int32_t kRegistrySchemaVersion = 1;

enum class HiveFormat {
    Empty,      // no tables and no stamp: a hive not created yet
    Ours,       // a hive of this layout
    OursOlder,  // a hive of this layout written before the application id was stamped
    Foreign,    // another program's database, or a layout this build does not know
};

// Looks at the database's header fields and schema; only reads. SQLITE_OK or the failure.
int IdentifyHive(sqlite3* db, HiveFormat& format);

// Creates the tables and the root key and stamps the header, inside the caller's transaction.
int CreateHiveSchema(sqlite3* db);

// Stamps the application id into a hive of the older kind, inside a writing transaction.
int StampHive(sqlite3* db);

}  // namespace zavro::platform
