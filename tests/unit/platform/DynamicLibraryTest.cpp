// What a root process loads: only a library no other account can change, never one from the current
// folder, whichever way it is named. The libraries here are the build's marking library, planted by
// root or by the second account; a mark beside a copy means its code ran.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/DynamicLibrary.h"
#include "support/ChildProcess.h"
#include "support/PlantedLibrary.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace {

using namespace zavro::test;
using ::testing::HasSubstr;
using zavro::platform::DynamicLibrary;

constexpr const char* kFileName = "libzavro_planted.so";

class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto account = SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
        // The second account must be able to reach its own folders below this one.
        ::chmod(m_folder.path().c_str(), 0755);
    }

    // A folder below the test's own, owned by root or handed to the second account.
    std::string Folder(const std::string& name, bool theirs) {
        const std::string path = m_folder.Child(name);
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0755);
        if (theirs) GiveTo(m_account, path);
        return path;
    }

    // A copy of the loading program in folder, with the library search of ldPath, started in
    // workingFolder, as root or (asUser) as the second account.
    ProgramOutput RunLoader(const std::string& folder, const std::vector<std::string>& arguments,
                            const std::string& workingFolder, const std::string& ldPath,
                            bool asUser = false) {
        const std::string program = folder + "/zavro-load-library";
        std::filesystem::copy_file(LoadLibraryProgram(), program,
                                   std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> argv = {"/usr/bin/env", "-C", workingFolder, "LD_LIBRARY_PATH=" + ldPath,
                                         program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return asUser ? RunAs(m_account, argv) : RunProgramSeparately(argv);
    }

    TempFolder m_folder{"zavro-dynlib"};
    Account m_account;
    std::string m_why;
};

TEST_F(DynamicLibraryTest, RootLoadsAFileOnlyWhenNoOtherAccountCanChangeIt) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    const std::string mine = Folder("mine", false);
    const std::string theirs = Folder("theirs", true);
    struct Case {
        const char* name;
        std::string planted;  // where the library lies
        bool plantedByThem;
        std::string path;  // how it is named to LoadFile
        bool loaded;
    };
    const Case cases[] = {
        {"root's file in root's folder", mine + "/a.so", false, mine + "/a.so", true},
        {"a file in the other account's folder", theirs + "/b.so", true, theirs + "/b.so", false},
        {"the other account's file in root's folder", mine + "/c.so", true, mine + "/c.so", false},
        {"root's file named relative to the current folder", mine + "/d.so", false, "mine/d.so", false},
    };
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.plantedByThem ? PlantLibrary(c.planted, m_account) : PlantLibrary(c.planted));
        DynamicLibrary library;
        EXPECT_EQ(library.LoadFile(c.path), c.loaded) << library.Error();
        EXPECT_EQ(WasLoaded(c.planted), c.loaded);
        if (!c.loaded) {
            EXPECT_THAT(library.Error(), HasSubstr("not loaded, as a process running as root"));
        }
    }
    std::filesystem::current_path(previous);
}

TEST_F(DynamicLibraryTest, RootLoadsALibraryByNameNeitherFromTheCurrentFolderNorFromAnotherUsersFolder) {
    const std::string mine = Folder("mine", false);
    const std::string theirs = Folder("theirs", true);
    const std::string bare = Folder("bare", false);  // a program with no library beside it
    ASSERT_TRUE(PlantLibrary(mine + "/" + kFileName));
    ASSERT_TRUE(PlantLibrary(theirs + "/" + kFileName, m_account));
    const std::vector<std::string> byName = {"--name", "zavro_planted.dll"};

    // Empty entries in the search path stand for the current folder, the other account's here.
    ProgramOutput run = RunLoader(bare, byName, theirs, "::");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("not found in the library folders"));
    EXPECT_FALSE(WasLoaded(theirs + "/" + kFileName)) << "loaded from the current folder";

    run = RunLoader(bare, byName, "/", theirs);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(theirs + "/" + kFileName + ": not loaded"));
    EXPECT_FALSE(WasLoaded(theirs + "/" + kFileName))
        << "loaded from the other account's folder in the search";

    run = RunLoader(bare, byName, "/", mine);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(WasLoaded(mine + "/" + kFileName)) << "root's own folder in the search";
}

TEST_F(DynamicLibraryTest, TheProgramsOwnFolderCountsOnlyWhenNoOtherAccountCanChangeIt) {
    const std::string mine = Folder("mine", false);
    const std::string theirs = Folder("theirs", true);
    ASSERT_TRUE(PlantLibrary(mine + "/" + kFileName));
    ASSERT_TRUE(PlantLibrary(theirs + "/" + kFileName, m_account));
    const std::vector<std::string> byName = {"--name", "zavro_planted.dll"};

    ProgramOutput run = RunLoader(theirs, byName, "/", "");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("not loaded"));
    EXPECT_FALSE(WasLoaded(theirs + "/" + kFileName))
        << "root loaded a library beside a program in their folder";

    run = RunLoader(mine, byName, "/", "");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(WasLoaded(mine + "/" + kFileName));

    // An ordinary user's program still loads the library beside it: that user's own business.
    run = RunLoader(theirs, byName, "/", "", true);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(WasLoaded(theirs + "/" + kFileName));
}

}  // namespace
