// Which files the registry takes for a hive: its own (also those of earlier builds), never another
// program's database; and a hive that may only be read is read.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"
#include "platform/RegistryHiveFormat.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

using namespace zavro::platform;
namespace fs = std::filesystem;

namespace {

class RegistryHiveFormatTest : public RegistrySandbox {};

// Runs statements on a database file with a connection of the test's own.
void ExecuteOn(const std::string& file, const std::string& sql) {
    fs::create_directories(fs::path(file).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

int64_t ApplicationId(const std::string& file) {
    sqlite3* db = nullptr;
    int64_t id = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

void WriteCompany(const std::string& company) {
    OnOwnThread([&] {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("Company", company), ERROR_SUCCESS);
    });
}

std::string ReadCompany() {
    std::string company;
    OnOwnThread([&] {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
        ASSERT_EQ(key.QueryString("Company", company), ERROR_SUCCESS);
    });
    return company;
}

// For each foreign layout, all three entry points must answer ERROR_BADDB, and neither the file's
// bytes nor the folder's listing may change. Touching the file, even only to add tables, would
// fail the checks below.
TEST_F(RegistryHiveFormatTest, AnotherProgramsDatabaseIsRefusedAndLeftUntouched) {
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    // This is the table layout the cases call ours: key names are unique per parent by their
    // folded form, and values are keyed by key and folded name. The last two cases build on it,
    // one with an extra table and one with the right id but a higher user_version.
    const std::string ourTables =
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL,"
        " fold TEXT NOT NULL, UNIQUE(parent, fold));"
        "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;";
    const struct {
        const char* label;
        std::string sql;
    } cases[] = {
        {"tables of its own",
         "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes(text) "
         "VALUES('keep me');"},
        {"write-ahead log and version 1",
         "PRAGMA journal_mode=WAL; PRAGMA user_version=1; CREATE TABLE keys(id INTEGER PRIMARY KEY, name "
         "TEXT);"},
        {"no tables, another application id", "PRAGMA application_id=42;"},
        {"tables like ours plus one more", ourTables + "CREATE TABLE extra(x); PRAGMA user_version=1;"},
        {"a newer layout of ours", ourTables + "PRAGMA application_id=" +
                                       std::to_string(kRegistryApplicationId) + "; PRAGMA user_version=2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The foreign content is written through a connection of the test's own, so the file
        // exists before the registry first sees it.
        ExecuteOn(file, c.sql);
        // The snapshot is taken after the test's connection has closed, so any later difference in
        // bytes or in files comes from the registry calls alone.
        const std::string before = zavro::test::ReadFile(file);
        const std::set<std::string> filesBefore = FilesIn(fs::path(file).parent_path());

        // The calls run on their own thread so that any connection they might open is closed again
        // before the file is compared.
        OnOwnThread([] {
            RegistryKey key;
            EXPECT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software", key), ERROR_BADDB);
            EXPECT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_BADDB);
            EXPECT_EQ(RegistryKey::DeleteTree(RegistryHive::LocalMachine, "Software"), ERROR_BADDB);
        });
        EXPECT_EQ(zavro::test::ReadFile(file), before);
        // This check catches side files such as -wal, -shm or a journal that opening the foreign
        // database could leave behind, which the byte comparison alone would miss.
        EXPECT_EQ(FilesIn(fs::path(file).parent_path()), filesBefore);
        // Removing the whole folder gives the next case a missing hive again, so one case's tables
        // never mix into another's.
        fs::remove_all(fs::path(file).parent_path());
    }
}

TEST_F(RegistryHiveFormatTest, HivesOfEarlierBuildsStayReadableAndAreStampedOnTheirNextChange) {
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    WriteCompany("Ostrel Software");
    EXPECT_EQ(ApplicationId(file), kRegistryApplicationId);  // a new hive carries the stamp

    // Earlier builds wrote the same layout without the stamp.
    ExecuteOn(file, "PRAGMA application_id=0;");
    // This is an ASSERT because the rest of the test relies on the stamp being cleared. A failed
    // probe returns -1, so it can never pass as 0.
    ASSERT_EQ(ApplicationId(file), 0);
    EXPECT_EQ(ReadCompany(), "Ostrel Software");
    EXPECT_EQ(ApplicationId(file), 0);  // reading changes nothing

    // A write to the unstamped hive must add the stamp. Before it the id reads 0, and afterwards
    // it reads kRegistryApplicationId, with the old layout still holding the new value.
    WriteCompany("Caldorn");
    EXPECT_EQ(ReadCompany(), "Caldorn");
    EXPECT_EQ(ApplicationId(file), kRegistryApplicationId);
}

// Runs zavro-reg query on the machine hive as a user who may not write the hive's folder: as
// "nobody" when the test runs as root (root may write anywhere), else as the test's own user.
zavro::test::ProgramOutput QueryAsReader(const std::string& sandboxRoot) {
    // The tool runs as a separate process, so it opens the hive afresh with the reader's own ids
    // and not with the test's connection.
    std::vector<std::string> argv;
    if (::geteuid() == 0) {
        // The sandbox's folders are private to their owner; the reader must pass through them.
        ::chmod(fs::path(sandboxRoot).parent_path().c_str(), 0711);
        ::chmod(sandboxRoot.c_str(), 0711);
        // setpriv switches the real and effective uid and gid to 65534 and clears the
        // supplementary groups, so no group of root's can grant write access either.
        argv = {zavro::test::FindProgram("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    argv.push_back(zavro::test::BuildProgram("zavro-reg"));
    // The caller checks the output line for the Company value under HKLM\Software\VODUZad.
    argv.insert(argv.end(), {"query", "HKLM\\Software\\VODUZad", "/v", "Company"});
    return zavro::test::RunProgramSeparately(argv);
}

TEST_F(RegistryHiveFormatTest, HiveInAPlaceTheReaderCannotWriteIsRead) {
    // Only a root run needs setpriv. As any other user the query runs as that user, who still
    // cannot write the folder once it is made 0555.
    if (::geteuid() == 0 && zavro::test::FindProgram("setpriv").empty()) GTEST_SKIP() << "setpriv is missing";
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    const std::string folder = fs::path(file).parent_path().string();
    WriteCompany("Ostrel Software");

    // The first round reads with whatever -wal and -shm files the write left. The second removes
    // them, which is possible because the writer's thread, and with it its connection, has already
    // ended.
    for (const bool withSideFiles : {true, false}) {
        SCOPED_TRACE(withSideFiles ? "with its -wal and -shm files" : "without its -wal and -shm files");
        if (!withSideFiles) {
            // fs::remove returns false rather than throwing when the file is already missing, so
            // both starting states are fine.
            fs::remove(file + "-wal");
            fs::remove(file + "-shm");
        }
        // The listing is taken before the permissions change, and it is the set later compared
        // against.
        const std::set<std::string> filesBefore = FilesIn(folder);
        // Every file becomes 0444 and the folder 0555, so the reader can neither change the hive
        // nor create a new side file next to it.
        for (const auto& name : filesBefore) ::chmod((folder + "/" + name).c_str(), 0444);
        ::chmod(folder.c_str(), 0555);

        const zavro::test::ProgramOutput run = QueryAsReader(root());
        ::chmod(folder.c_str(), 0755);
        // Permissions are restored before the expectations are checked, so a failing check does
        // not leave a read-only folder behind for the sandbox teardown.
        for (const auto& name : filesBefore) ::chmod((folder + "/" + name).c_str(), 0644);

        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Company    REG_SZ    Ostrel Software"), std::string::npos) << run.out;
        // The same listing afterwards shows that the read created no -wal, -shm or journal file.
        EXPECT_EQ(FilesIn(folder), filesBefore);
    }
}

}  // namespace
