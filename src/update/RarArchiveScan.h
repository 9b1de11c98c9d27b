#pragma once
// What the extraction library does not tell about a RAR archive: whether it is one volume of a
// multi-volume set, and (RAR 4) the CRC-32 its headers record for each entry's data, which the
// library does not check for stored entries.

#include <cstdint>
#include <string>
#include <vector>

namespace zavro::update {

struct RarArchiveScan {
    enum class Format { Unknown, Rar4, Rar5 };
    Format format = Format::Unknown;
    bool multiVolume = false;
    // RAR 4: the data CRC of each entry in archive order, as far as the headers could be read
    // (a damaged or cut header ends the list; the extraction then fails on its own).
    std::vector<uint32_t> entryCrcs;
};

// Reads the archive's headers (not its data).
RarArchiveScan ScanRarArchive(const std::string& path);

}  // namespace zavro::update
