#pragma once
// The definitions package format of the reference engine (see README.md beside this file):
// a fixed header naming the kind, the version the package applies to and the version it
// produces, a SHA-256 checksum over the content, then the entries.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zavro::tqte {

enum class PackageKind : uint32_t { Full = 0, Incremental = 1 };
enum class EntryOp : uint8_t { Put = 1, Remove = 2 };

inline constexpr char kPackageMagic[8] = {'T', 'Q', 'D', 'E', 'F', 'P', 'K', 'G'};
inline constexpr uint32_t kPackageFormatVersion = 1;
inline constexpr size_t kPackageHeaderBytes = 64;
inline constexpr size_t kSha256Bytes = 32;

struct PackageHeader {
    PackageKind kind = PackageKind::Full;
    int32_t baseVersion = 0;  // incremental: the version it applies to; full: 0
    int32_t version = 0;      // the version it produces
    uint32_t date = 0;        // YYYYMMDD of the definitions it produces
    uint32_t entryCount = 0;
    uint8_t checksum[kSha256Bytes] = {};  // SHA-256 of everything after the header
};

// A definitions file name: 1 to 255 of A-Z a-z 0-9 . _ -, not starting with ".", not the
// catalog's own name.
bool IsDefinitionFileName(const std::string& name);

// "2026-12-12" <-> 20261212; false for anything but a real calendar date.
bool ParseDate(const std::string& text, uint32_t& date);
std::string FormatDate(uint32_t date);

std::string HexDigest(const uint8_t (&digest)[kSha256Bytes]);

// Reads a package file sequentially. Open() checks the header and the checksum over the whole
// content before anything is applied; Next() then hands out the entries.
class PackageReader {
public:
    ~PackageReader();
    // False with error set when the file cannot be read, is not a package, or is damaged.
    bool Open(const std::string& path, std::string& error);
    const PackageHeader& header() const { return m_header; }

    struct Entry {
        EntryOp op = EntryOp::Put;
        std::string name;
        uint64_t size = 0;  // Put: the bytes that ReadData() hands out
    };
    // False at the end (after entryCount entries) or, with error set, on a damaged entry.
    bool Next(Entry& entry, std::string& error);
    // Reads the current Put entry's data in blocks; sink gets each block and returns false to stop.
    template <typename Sink>
    bool ReadData(const Entry& entry, Sink&& sink, std::string& error);

private:
    bool ReadExact(void* buffer, size_t bytes);
    std::FILE* m_file = nullptr;
    PackageHeader m_header;
    uint32_t m_entriesRead = 0;
    std::vector<char> m_block;
};

// Writes a package: entries first into a temporary file, the header with the checksum last.
class PackageWriter {
public:
    ~PackageWriter();
    bool Open(const std::string& path, PackageKind kind, int32_t baseVersion, int32_t version, uint32_t date,
              std::string& error);
    bool AddFile(const std::string& name, const std::string& sourcePath, std::string& error);
    bool AddRemoval(const std::string& name, std::string& error);
    // Writes the header and moves the file into place.
    bool Close(std::string& error);

private:
    bool Write(const void* data, size_t bytes);
    std::string m_path;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    PackageHeader m_header;
    void* m_hash = nullptr;  // EVP_MD_CTX
};

template <typename Sink>
bool PackageReader::ReadData(const Entry& entry, Sink&& sink, std::string& error) {
    uint64_t left = entry.size;
    if (m_block.empty()) m_block.resize(1 << 20);
    while (left > 0) {
        const size_t chunk = left < m_block.size() ? static_cast<size_t>(left) : m_block.size();
        if (!ReadExact(m_block.data(), chunk)) {
            error = "the package ends inside the file " + entry.name;
            return false;
        }
        if (!sink(m_block.data(), chunk)) return false;
        left -= chunk;
    }
    return true;
}

}  // namespace zavro::tqte
