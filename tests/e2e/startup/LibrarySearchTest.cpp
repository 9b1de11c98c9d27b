// The library search of everything the build makes: no program or library looks for libraries in
// the current folder, so one that another user leaves there never runs in the setup program, not even
// before main.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/PlantedLibrary.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;

// Executables and shared libraries (ELF types 2 and 3); object files and everything else are not.
bool IsLinkedElf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    char header[18] = {};
    if (!file.read(header, sizeof header)) return false;
    return std::string(header, 4) ==
               "\x7f"
               "ELF" &&
           (header[16] == 2 || header[16] == 3) && header[17] == 0;
}

// The entries of the file's RUNPATH and RPATH as readelf shows them ("[a:b]").
std::vector<std::string> SearchPathEntries(const std::string& readelf, const std::string& file) {
    std::vector<std::string> entries;
    const ProgramOutput shown = RunProgramSeparately({readelf, "-d", file});
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos)
            continue;
        const size_t open = line.find('['), close = line.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::string list = line.substr(open + 1, close - open - 1) + ":";
        for (size_t start = 0, end; (end = list.find(':', start)) != std::string::npos; start = end + 1)
            entries.push_back(list.substr(start, end - start));
    }
    return entries;
}

// A full path, or one from the file's own folder ($ORIGIN), which no current folder changes.
bool IsAnchored(const std::string& entry) {
    return (!entry.empty() && entry.front() == '/') || entry == "$ORIGIN" || entry.rfind("$ORIGIN/", 0) == 0;
}

TEST(LibrarySearchTest, NothingTheBuildMakesSearchesTheCurrentFolder) {
    const std::string readelf = FindProgram("readelf");
    if (readelf.empty()) GTEST_SKIP() << "readelf (binutils) is not installed";
    size_t examined = 0;
    std::vector<std::string> offenders;
    for (const char* top : {"bin", "lib", "tests"}) {
        std::error_code ec;
        auto it = std::filesystem::recursive_directory_iterator(BuildDir() + "/" + top, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && it->path().filename() == "CMakeFiles") {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || !IsLinkedElf(it->path())) continue;
            ++examined;
            for (const std::string& entry : SearchPathEntries(readelf, it->path().string())) {
                if (!IsAnchored(entry)) offenders.push_back(it->path().string() + ": \"" + entry + "\"");
            }
        }
    }
    EXPECT_GT(examined, 10u) << "the build's programs were not found in " << BuildDir();
    EXPECT_THAT(offenders, ::testing::IsEmpty());
}

// Libraries the setup program needs that carry no symbol versions: a copy of anything under these
// names in a folder the loader searched would be taken and run.
TEST(LibrarySearchTest, SetupProgramStartedInAnotherUsersFolderLoadsNothingFromIt) {
    std::string why;
    auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    TestSandbox sandbox;
    sandbox.SetEnv("DISPLAY", std::nullopt);
    sandbox.SetEnv("WAYLAND_DISPLAY", std::nullopt);
    TempFolder folder("zavro-cwd");
    ::chmod(folder.path().c_str(), 0755);
    const std::string theirs = folder.Child("theirs");
    std::filesystem::create_directories(theirs);
    GiveTo(*account, theirs);
    const std::vector<std::string> planted = {theirs + "/libsqlite3.so.0", theirs + "/libQt6Svg.so.6"};
    for (const std::string& file : planted) ASSERT_TRUE(PlantLibrary(file, *account));

    const ProgramOutput run =
        RunProgramSeparately({"/usr/bin/env", "-C", theirs, BuildProgram("zavro-setup"), "/H"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("This program supports the following command-line parameters"));
    for (const std::string& file : planted) EXPECT_FALSE(WasLoaded(file)) << file;
}

}  // namespace
