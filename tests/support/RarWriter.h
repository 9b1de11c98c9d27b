#pragma once
// Writes RAR 4 archives with stored (uncompressed) entries and correct header and data CRCs,
// for tests and benchmarks of firewall-definition archives: no program in the distribution
// writes RAR. Faults are made on purpose: a damaged entry, a first volume of a set, names that
// try to leave the extraction folder.

#include <cstdint>
#include <string>
#include <vector>

namespace zavro::test {

struct RarEntry {
    enum class Kind { File, Folder, Symlink };

    std::string name;  // stored as given ("\" or "/" between parts)
    std::string data;  // a file's bytes, or a link's target
    Kind kind = Kind::File;
    bool damaged = false;  // one data byte changed after the CRC was computed
};

struct RarOptions {
    // The archive is the first volume of a multi-volume set: the last entry continues in a
    // next volume that does not exist.
    bool firstVolume = false;
    // The host system recorded for the entries: Unix keeps modes and links; Windows names use "\".
    bool windowsHost = false;
};

// The whole archive.
std::string BuildRarArchive(const std::vector<RarEntry>& entries, const RarOptions& options = {});

// Writes it to a file; false on failure.
bool WriteRarArchive(const std::string& path, const std::vector<RarEntry>& entries,
                     const RarOptions& options = {});

// CRC-32 (IEEE 802.3), as RAR uses for data and, cut to 16 bits, for headers.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace zavro::test
