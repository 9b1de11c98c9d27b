#pragma once
// The catalog of installed definitions, "CatID.vdx" in the Definitions folder: the version,
// the date and every definitions file with its size and SHA-256 digest. Its presence means
// that definitions are installed.

#include <cstdint>
#include <map>
#include <string>

namespace zavro::tqte {

inline constexpr const char* kCatalogFileName = "CatID.vdx";

struct CatalogFile {
    uint64_t size = 0;
    std::string sha256;  // lower-case hexadecimal
};

struct DefinitionsCatalog {
    int32_t version = 0;
    uint32_t date = 0;  // YYYYMMDD
    std::map<std::string, CatalogFile> files;
};

enum class CatalogState { Missing, Valid, Damaged };

// Reads folder/CatID.vdx.
CatalogState ReadCatalog(const std::string& folder, DefinitionsCatalog& catalog);
// Writes folder/CatID.vdx through a temporary file, flushed to disk.
bool WriteCatalog(const std::string& folder, const DefinitionsCatalog& catalog);

// The SHA-256 of a file in lower-case hexadecimal; empty when it cannot be read.
std::string FileSha256(const std::string& path, uint64_t& size);

// Whether every file of the catalog is in the folder with its size and digest. Other files of the
// folder are not definitions and are left out of the comparison.
bool FolderMatchesCatalog(const std::string& folder, const DefinitionsCatalog& catalog, std::string& problem);

}  // namespace zavro::tqte
