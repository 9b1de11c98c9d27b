/*
 * Locates the build and source trees for tests. The build tree comes from ZAVRO_BUILD_DIR or from
 * the running program's location, and the source tree from a compile-time definition. It can also
 * copy the libquorl library files into a given folder.
 */
#include "BuildPaths.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ProcessInfo.h"

namespace zavro::test {

std::string BuildDir() {
    if (const char* dir = std::getenv("ZAVRO_BUILD_DIR"); dir && *dir) return dir;
    // Two levels up from the program: <build>/bin/tests gives <build>.
    return std::filesystem::path(zavro::platform::ProgramPath()).parent_path().parent_path().string();
}

std::string BuildProgram(const std::string& name) {
    return BuildDir() + "/bin/" + name;
}

std::string SourceDir() {
    return ZAVRO_TEST_SOURCE_DIR;
}

std::string QuorlLibraryWithoutEngine(const std::string& folder) {
    const std::filesystem::path target(folder);
    std::filesystem::create_directories(target);
    // rfind at position 0 tests for the prefix, so versioned names match too; copy_symlinks copies
    // links as links.
    for (const auto& entry : std::filesystem::directory_iterator(BuildDir() + "/lib")) {
        if (entry.path().filename().string().rfind("libquorl.so", 0) == 0)
            std::filesystem::copy(entry.path(), target / entry.path().filename(),
                                  std::filesystem::copy_options::copy_symlinks);
    }
    return folder;
}

}  // namespace zavro::test
