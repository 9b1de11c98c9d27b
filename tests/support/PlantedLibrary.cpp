/*
 * Plants copies of the test build's marking library at chosen paths and tells whether one was
 * loaded. Any earlier ".ran" marker is removed when a copy is planted, so WasLoaded reports only
 * loads that happened after planting.
 */
#include "PlantedLibrary.h"

#include <filesystem>

#include "BuildPaths.h"
#include "TempFolder.h"

namespace zavro::test {

bool PlantLibrary(const std::string& path) {
    // Errors are collected in ec and not reported; the result is judged only by whether a file is
    // at path afterwards.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::filesystem::copy_file(BuildDir() + "/tests/planted/libzavro_planted.so", path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove(path + ".ran", ec);
    return FileExists(path);
}

bool PlantLibrary(const std::string& path, const Account& account) {
    // GiveTo runs only once the copy is in place.
    return PlantLibrary(path) && GiveTo(account, path);
}

bool WasLoaded(const std::string& path) {
    return FileExists(path + ".ran");
}

std::string LoadLibraryProgram() {
    return BuildDir() + "/tests/planted/zavro-load-library";
}

}  // namespace zavro::test
