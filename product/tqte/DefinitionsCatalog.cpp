/*
 * Keeps the catalog of installed definitions as a small text file: a fixed header line, then
 * "version", "date" and one "file" line per definitions file with its digest, size and name.
 * ReadCatalog and WriteCatalog convert between that text and DefinitionsCatalog.
 * FolderMatchesCatalog uses FileSha256 to recompute each listed file's digest and check a folder
 * against the catalog.
 */
#include "tqte/DefinitionsCatalog.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/FileModes.h"
#include "tqte/DefinitionPackage.h"

namespace zavro::tqte {

namespace {
constexpr const char* kCatalogHeader = "TQTE-CATALOG 1";
}

CatalogState ReadCatalog(const std::string& folder, DefinitionsCatalog& catalog) {
    // Cleared first, so a Missing or Damaged result never leaves values from an earlier read.
    catalog = {};
    std::ifstream in(folder + "/" + kCatalogFileName);
    if (!in) {
        std::error_code ec;
        // A catalog that exists but cannot be opened counts as Damaged, not Missing, so unreadable
        // definitions are never taken for none installed.
        return std::filesystem::exists(folder + "/" + kCatalogFileName, ec) ? CatalogState::Damaged
                                                                            : CatalogState::Missing;
    }
    std::string line;
    if (!std::getline(in, line) || line != kCatalogHeader) return CatalogState::Damaged;
    bool haveVersion = false, haveDate = false;
    // Blank lines are skipped, and an unknown key makes the catalog Damaged. A repeated file name
    // keeps its last line.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "version") {
            // A version that is absent, unparsable or not positive leaves haveVersion false, which
            // makes the result Damaged.
            haveVersion = static_cast<bool>(fields >> catalog.version) && catalog.version > 0;
        } else if (key == "date") {
            std::string date;
            haveDate = static_cast<bool>(fields >> date) && ParseDate(date, catalog.date);
        } else if (key == "file") {
            CatalogFile file;
            std::string name;
            if (!(fields >> file.sha256 >> file.size >> name) || file.sha256.size() != 64 ||
                !IsDefinitionFileName(name)) {
                return CatalogState::Damaged;
            }
            catalog.files[name] = file;
        } else if (!key.empty()) {
            return CatalogState::Damaged;
        }
    }
    return haveVersion && haveDate ? CatalogState::Valid : CatalogState::Damaged;
}

bool WriteCatalog(const std::string& folder, const DefinitionsCatalog& catalog) {
    std::string text = std::string(kCatalogHeader) + "\n";
    text += "version " + std::to_string(catalog.version) + "\n";
    text += "date " + FormatDate(catalog.date) + "\n";
    // The map is ordered by name, so the same catalog always produces the same text.
    for (const auto& [name, file] : catalog.files) {
        text += "file " + file.sha256 + " " + std::to_string(file.size) + " " + name + "\n";
    }
    const std::string path = folder + "/" + kCatalogFileName;
    const std::string temporary = path + ".partial";
    std::FILE* out = platform::OpenFileForWriting(temporary, 0644);
    if (!out) return false;
    // Written to a temporary, flushed and synced, then renamed over the catalog, so a crash leaves
    // either the old catalog or the new one.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                         std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string FileSha256(const std::string& path, uint64_t& size) {
    std::FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) return {};
    EVP_MD_CTX* hash = EVP_MD_CTX_new();
    EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
    std::vector<char> block(1 << 20);
    size = 0;
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
        EVP_DigestUpdate(hash, block.data(), got);
        size += got;
    }
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    uint8_t digest[kSha256Bytes];
    EVP_DigestFinal_ex(hash, digest, nullptr);
    EVP_MD_CTX_free(hash);
    // A digest is always 64 characters, so an empty string can only mean the file could not be
    // opened or read.
    return failed ? std::string() : HexDigest(digest);
}

bool FolderMatchesCatalog(const std::string& folder, const DefinitionsCatalog& catalog,
                          std::string& problem) {
    // Files the catalog does not list are not definitions (the product keeps other files here);
    // the engine never reads them, so they neither make nor break the definitions.
    for (const auto& [name, file] : catalog.files) {
        // Stops at the first missing or differing file; size and digest must both match.
        uint64_t size = 0;
        const std::string digest = FileSha256(folder + "/" + name, size);
        if (digest.empty()) {
            problem = "the definitions file " + name + " is missing or unreadable";
            return false;
        }
        if (size != file.size || digest != file.sha256) {
            problem = "the definitions file " + name + " differs from its catalog entry";
            return false;
        }
    }
    return true;
}

}  // namespace zavro::tqte
