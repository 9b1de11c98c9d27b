#pragma once
// The package catalog: one human-edited text file beside the packages that says, per package
// file, which manifest lists it and with which versions. The format is described in the
// program's help text (Usage.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavro::publish {

inline constexpr const char* kCatalogFileName = "packages.ini";

struct CatalogEntry {
    std::string fileName;  // inside the packages folder
    int line = 0;          // of the entry's [file] header
    uint64_t fileSize = 0;
    int32_t product = 0;
    std::string packageName;
    std::string packageVersion;
    std::string minVersion;
    bool incremental = false;
    std::string packageType;
    std::string language;
    std::optional<std::string> packageTypeData;
    std::string releaseDate;
};

struct CatalogReport {
    std::vector<std::string> errors;  // "FILE:LINE: what is wrong"
    std::vector<std::string> notes;   // worth telling the operator, not wrong
};

// Reads and checks the catalog at catalogPath whose files lie in packagesFolder. The entries
// keep the catalog's order. True when there is no error.
bool ReadCatalog(const std::string& catalogPath, const std::string& packagesFolder,
                 std::vector<CatalogEntry>& entries, CatalogReport& report);

}  // namespace zavro::publish
