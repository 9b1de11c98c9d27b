/*
 * Builds a RAR 4 archive in memory and writes it out in one go: a signature, a main header block,
 * one file block per entry, then an end block. Every header goes through Block, which puts the low
 * 16 bits of Crc32 over the header's remaining bytes in front. File data follows its header and is
 * not covered by that CRC but by the full CRC-32 stored in the file header. RarOptions steers two
 * things for all entries. The host choice picks the attribute format. firstVolume marks the main
 * and end headers as part of a volume set and cuts the last entry's data short.
 */
#include "RarWriter.h"

#include <array>
#include <cstdio>

namespace zavro::test {

namespace {

constexpr uint8_t kMainHead = 0x73;
constexpr uint8_t kFileHead = 0x74;
constexpr uint8_t kEndHead = 0x7B;
constexpr uint16_t kMainVolume = 0x0001;
constexpr uint16_t kMainFirstVolume = 0x0100;
constexpr uint16_t kFileSplitAfter = 0x0002;
constexpr uint16_t kFileFolder = 0x00E0;
constexpr uint16_t kLongBlock = 0x8000;
constexpr uint16_t kEndNextVolume = 0x0001;
constexpr uint16_t kEndSkipIfUnknown = 0x4000;
constexpr uint8_t kHostWindows = 2;
constexpr uint8_t kHostUnix = 3;
constexpr uint8_t kMethodStore = 0x30;
constexpr uint8_t kVersionNeeded = 20;
// 2026-12-01 12:00:00 in the DOS format of the headers.
constexpr uint32_t kDosTime = (uint32_t{2026 - 1980} << 25) | (12u << 21) | (1u << 16) | (12u << 11);

// Little-endian: 0x1234 becomes the bytes 0x34 then 0x12, and bits above 16 are dropped.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Low half first, so 0x11223344 is written as 44 33 22 11.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A block: its CRC (low 16 bits of the CRC-32 of everything after the CRC field) in front.
std::string Block(const std::string& afterCrc) {
    std::string block;
    Put16(block, Crc32(afterCrc.data(), afterCrc.size()) & 0xFFFF);
    return block + afterCrc;
}

std::string FileBlock(const RarEntry& entry, const RarOptions& options, bool splitAfter) {
    // A folder stores no data even when entry.data is set; for a symlink, the target text is the
    // data.
    std::string data = entry.kind == RarEntry::Kind::Folder ? std::string() : entry.data;
    // The CRC and the unpacked size describe the whole data before it is split or damaged, so a
    // reader sees a mismatch only because of those.
    const uint32_t crc = Crc32(data.data(), data.size());
    const uint32_t unpackedSize = static_cast<uint32_t>(data.size());
    // With 10 data bytes, 5 are stored: the packed size says 5 and the unpacked size says 10.
    if (splitAfter) data.resize(data.size() / 2);  // the rest would be in the next volume
    // The middle stored byte is changed after the CRC was taken; an empty entry stays unchanged.
    if (entry.damaged && !data.empty())
        data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x5A);

    uint16_t flags = kLongBlock;
    if (entry.kind == RarEntry::Kind::Folder) flags |= kFileFolder;
    if (splitAfter) flags |= kFileSplitAfter;
    uint32_t attributes;
    if (options.windowsHost) {
        attributes = entry.kind == RarEntry::Kind::Folder ? 0x10 : 0x20;
    } else {
        // Unix hosts get full mode words that include the file-type bits; Windows hosts get DOS
        // attribute bits, where a symlink gets the same attributes as a file.
        attributes = entry.kind == RarEntry::Kind::Folder    ? 0040755
                     : entry.kind == RarEntry::Kind::Symlink ? 0120777
                                                             : 0100644;
    }
    std::string header;
    header += static_cast<char>(kFileHead);
    Put16(header, flags);
    // The header size counts the 2 CRC bytes that Block adds, 30 bytes of fixed fields and the
    // name: a.txt gives 37.
    Put16(header, static_cast<uint32_t>(32 + entry.name.size()));
    Put32(header, static_cast<uint32_t>(data.size()));
    Put32(header, unpackedSize);
    header += static_cast<char>(options.windowsHost ? kHostWindows : kHostUnix);
    Put32(header, crc);
    Put32(header, kDosTime);
    header += static_cast<char>(kVersionNeeded);
    header += static_cast<char>(kMethodStore);
    Put16(header, static_cast<uint32_t>(entry.name.size()));
    Put32(header, attributes);
    header += entry.name;
    return Block(header) + data;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
    // The table is built once, on first use; a function-local static is initialised only once even
    // with several threads.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Inverting on entry and exit lets a result be passed back in as crc to continue: Crc32 of
    // "ab" equals Crc32 of "b" started from Crc32 of "a". The default 0 starts afresh.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string BuildRarArchive(const std::vector<RarEntry>& entries, const RarOptions& options) {
    std::string archive("Rar!\x1A\x07\x00", 7);
    std::string main;
    main += static_cast<char>(kMainHead);
    Put16(main, options.firstVolume ? kMainVolume | kMainFirstVolume : 0);
    // 13 bytes: the CRC, the type, the flags, the size and the two reserved fields of 2 and 4
    // bytes.
    Put16(main, 13);
    Put16(main, 0);
    Put32(main, 0);
    archive += Block(main);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Only the last entry is split, and only in a first volume; an empty entry list splits
        // nothing.
        const bool splitAfter = options.firstVolume && i + 1 == entries.size();
        archive += FileBlock(entries[i], options, splitAfter);
    }
    std::string end;
    end += static_cast<char>(kEndHead);
    // 7 bytes: the CRC, the type, the flags and the size.
    Put16(end, kEndSkipIfUnknown | (options.firstVolume ? kEndNextVolume : 0));
    Put16(end, 7);
    archive += Block(end);
    return archive;
}

bool WriteRarArchive(const std::string& path, const std::vector<RarEntry>& entries,
                     const RarOptions& options) {
    const std::string archive = BuildRarArchive(entries, options);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    // fclose runs even when the write fell short, and its failure also counts, since buffered
    // bytes may only be flushed there.
    return std::fclose(out) == 0 && written;
}

}  // namespace zavro::test
