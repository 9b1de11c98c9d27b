#include "BuildPaths.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ProcessInfo.h"

namespace zavro::test {

std::string BuildDir() {
    if (const char* dir = std::getenv("ZAVRO_BUILD_DIR"); dir && *dir) return dir;
    return std::filesystem::path(zavro::platform::ProgramPath()).parent_path().parent_path().string();
}

std::string BuildProgram(const std::string& name) {
    return BuildDir() + "/bin/" + name;
}

std::string SourceDir() {
    return ZAVRO_TEST_SOURCE_DIR;
}

}  // namespace zavro::test
