/*
 * Opens a file, decides from its leading marker whether it is a RAR 4 or RAR 5 archive, and fills
 * a RarArchiveScan from headers alone. For RAR 4, ScanRar4 walks block by block: it checks each
 * header's CRC, notes the main header's volume flag and each file header's data CRC, then seeks
 * past the block's data. For RAR 5, ScanRar5 reads only the main archive header, whose varint
 * fields hold the multi-volume flag. A short read, bad CRC or unexpected value ends the scan
 * quietly and keeps what was gathered so far.
 */
#include "update/RarArchiveScan.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zavro::update {

namespace {

// The RAR 5 marker is one byte longer than the RAR 4 one, so ScanRarArchive reads that many bytes
// and tells the two formats apart by comparing prefixes.
constexpr unsigned char kRar4Marker[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr unsigned char kRar5Marker[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr uint8_t kRar4MainHead = 0x73;
constexpr uint8_t kRar4FileHead = 0x74;
constexpr uint8_t kRar4EndHead = 0x7B;
// kRar4MainVolume and kRar4SplitBefore are the same bit; which meaning applies depends on the
// block type it is tested against.
constexpr uint16_t kRar4MainVolume = 0x0001;
constexpr uint16_t kRar4SplitBefore = 0x0001;
constexpr uint16_t kRar4LargeFile = 0x0100;
constexpr uint16_t kRar4LongBlock = 0x8000;
// Every RAR 4 block starts with these 7 bytes: a 16-bit header CRC, the type, 16-bit flags and the
// 16-bit header size, which counts these 7 bytes too.
constexpr size_t kRar4BaseHeader = 7;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian reads: Le32 of the bytes 0x78 0x56 0x34 0x12 gives 0x12345678.
uint32_t Le16(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}
uint32_t Le32(const unsigned char* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

// Reads 7 bits per byte, lowest first, while the top bit says another byte follows: 0x85 0x01
// gives 5 | 1 << 7 = 133. It gives false when the data ends first or after ten bytes without an
// end. at is advanced either way.
bool ReadVarint(const unsigned char* data, size_t size, size_t& at, uint64_t& value) {
    value = 0;
    for (int shift = 0; at < size && shift < 64; shift += 7) {
        const unsigned char byte = data[at++];
        value |= uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// Walks the blocks after the marker: the main header's volume flag and each file's data CRC.
void ScanRar4(std::FILE* file, RarArchiveScan& scan) {
    std::vector<unsigned char> header;
    for (;;) {
        unsigned char base[kRar4BaseHeader];
        if (std::fread(base, 1, sizeof base, file) != sizeof base) return;
        const uint8_t type = base[2];
        const uint32_t flags = Le16(base + 3);
        const uint32_t size = Le16(base + 5);
        // A size below 7 could not hold the base header and would make size - 7 wrap around, so
        // the walk stops.
        if (size < kRar4BaseHeader) return;
        header.assign(base, base + sizeof base);
        header.resize(size);
        if (std::fread(header.data() + kRar4BaseHeader, 1, size - kRar4BaseHeader, file) !=
            size - kRar4BaseHeader) {
            return;
        }
        // The stored header CRC is the low 16 bits of a CRC-32 over the header after its own two
        // CRC bytes; a 32-byte header is hashed over 30 bytes.
        const uint32_t crc = libdeflate_crc32(0, header.data() + 2, size - 2) & 0xFFFF;
        if (crc != Le16(base)) return;

        uint64_t dataSize = 0;
        if (type == kRar4MainHead) {
            scan.multiVolume = (flags & kRar4MainVolume) != 0;
        } else if (type == kRar4FileHead) {
            // A file header shorter than 32 bytes cannot hold the data CRC at offset 16, so the
            // walk ends there.
            if (size < 32) return;
            dataSize = Le32(header.data() + 7);
            if ((flags & kRar4LargeFile) && size >= 40) dataSize |= uint64_t{Le32(header.data() + 32)} << 32;
            // A part continued from a previous volume is no entry of its own.
            if (!(flags & kRar4SplitBefore)) scan.entryCrcs.push_back(Le32(header.data() + 16));
        } else if (type == kRar4EndHead) {
            return;
        } else if ((flags & kRar4LongBlock) && size >= 11) {
            dataSize = Le32(header.data() + 7);
        }
        // Seeking past the data lands on the next block's header; a failed seek ends the walk.
        if (dataSize > 0 && std::fseek(file, static_cast<long>(dataSize), SEEK_CUR) != 0) return;
    }
}

// The main header: CRC32, size, type 1, header flags, [extra size], [data size], archive flags.
void ScanRar5(std::FILE* file, RarArchiveScan& scan) {
    unsigned char head[64];
    const size_t size = std::fread(head, 1, sizeof head, file);
    // The first 4 bytes after the marker are the header's CRC32, which is not checked here.
    size_t at = 4;
    uint64_t headerSize = 0, type = 0, flags = 0, skip = 0, archiveFlags = 0;
    if (!ReadVarint(head, size, at, headerSize) || !ReadVarint(head, size, at, type) || type != 1 ||
        !ReadVarint(head, size, at, flags)) {
        return;
    }
    // The extra-area size and data size are read only to step past them; when either is cut off,
    // multiVolume stays false.
    if ((flags & 0x1) && !ReadVarint(head, size, at, skip)) return;
    if ((flags & 0x2) && !ReadVarint(head, size, at, skip)) return;
    if (ReadVarint(head, size, at, archiveFlags)) scan.multiVolume = (archiveFlags & 0x1) != 0;
}

}  // namespace

RarArchiveScan ScanRarArchive(const std::string& path) {
    RarArchiveScan scan;
    // The "e" in the mode asks glibc to open the file close-on-exec. A file that does not open
    // yields Format::Unknown with an empty list.
    File file(std::fopen(path.c_str(), "rbe"));
    if (!file) return scan;
    unsigned char marker[sizeof kRar5Marker];
    const size_t got = std::fread(marker, 1, sizeof marker, file.get());
    if (got >= sizeof kRar4Marker && std::equal(std::begin(kRar4Marker), std::end(kRar4Marker), marker)) {
        scan.format = RarArchiveScan::Format::Rar4;
        // Eight bytes were read for the marker test, but RAR 4 blocks start right after its 7-byte
        // marker, so the stream goes back there.
        std::fseek(file.get(), sizeof kRar4Marker, SEEK_SET);
        ScanRar4(file.get(), scan);
    } else if (got == sizeof kRar5Marker &&
               std::equal(std::begin(kRar5Marker), std::end(kRar5Marker), marker)) {
        scan.format = RarArchiveScan::Format::Rar5;
        ScanRar5(file.get(), scan);
    }
    return scan;
}

}  // namespace zavro::update
