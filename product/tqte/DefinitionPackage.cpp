/*
 * Reads and writes definitions packages: a 64-byte header followed by a stream of entries, each a
 * Put carrying a file's bytes or a Remove naming a file. PackageReader::Open validates the header
 * and hashes everything after it against the stored SHA-256, then rewinds to the first entry.
 * After that, Next and the header's ReadData must alternate, because a Put entry's data follows
 * its record directly in the stream. PackageWriter writes a zeroed header into a temporary file
 * and appends entries while hashing them; Close then fills in the real header and renames the file
 * into place.
 */
#include "tqte/DefinitionPackage.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileModes.h"

namespace zavro::tqte {

namespace {

constexpr const char* kCatalogName = "CatID.vdx";
constexpr size_t kMaxNameBytes = 255;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01, the order GetLe32 reads back.
void PutLe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLe32(const uint8_t* in) {
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}
// Two little-endian words, low word first, matching the way AddFile stores a 64-bit size as two
// PutLe32 calls.
uint64_t GetLe64(const uint8_t* in) {
    return uint64_t{GetLe32(in)} | uint64_t{GetLe32(in + 4)} << 32;
}

bool IsLeapYear(uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// date is YYYYMMDD as a number: 20240229 splits into year 2024, month 2, day 29 and passes because
// 2024 is a leap year, while 20230229 fails. Years before 1970 or after 9999 are refused.
bool IsCalendarDate(uint32_t date) {
    const uint32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
    static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month range is checked before kDays is indexed, so month 0 or 13 never reads outside the
    // table.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const uint32_t days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= days;
}

}  // namespace

bool IsDefinitionFileName(const std::string& name) {
    // A leading dot is refused, which keeps ".", ".." and the installer's ".partial" temporary out
    // of reach of any entry; the catalog's own name is refused so no entry can overwrite it.
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.' || name == kCatalogName) return false;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// Only the exact form YYYY-MM-DD is accepted: "2026-12-12" skips the dashes at positions 4 and 7
// and folds the eight digits into 20261212. On failure date is left untouched.
bool ParseDate(const std::string& text, uint32_t& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    uint32_t value = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (!IsCalendarDate(value)) return false;
    date = value;
    return true;
}

std::string FormatDate(uint32_t date) {
    char text[16];
    // 20261212 prints as "2026-12-12", the form ParseDate reads back.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000 % 10000, date / 100 % 100, date % 100);
    return text;
}

// Two lower-case hexadecimal characters per byte, high nibble first, 64 characters in all: a byte
// 0xA7 gives "a7".
std::string HexDigest(const uint8_t (&digest)[kSha256Bytes]) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

PackageReader::~PackageReader() {
    if (m_file) std::fclose(m_file);
}

// True only when every requested byte arrives; a short read at end of file and a read error both
// count as failure.
bool PackageReader::ReadExact(void* buffer, size_t bytes) {
    return std::fread(buffer, 1, bytes, m_file) == bytes;
}

bool PackageReader::Open(const std::string& path, std::string& error) {
    // Opened without waiting and read only when it is a regular file: a FIFO or a device in the
    // package's place would hold the update (and whoever waits for it) without end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "the package " + path + " cannot be read: " + std::strerror(errno);
        return false;
    }
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names afterwards.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "the package " + path + " is not a regular file";
        return false;
    }
    // From here the descriptor belongs to m_file, and every later failure leaves it for the
    // destructor to close.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        error = "the package " + path + " cannot be read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    uint8_t head[kPackageHeaderBytes];
    // Header layout: the magic at offsets 0 to 7, then 32-bit little-endian fields: format version
    // at 8, kind at 12, base version at 16, version at 20, date at 24 and entry count at 28. The
    // 32-byte checksum sits at 32. This is exactly what Close writes.
    if (!ReadExact(head, sizeof head) || std::memcmp(head, kPackageMagic, sizeof kPackageMagic) != 0) {
        error = "the file " + path + " is not a definitions package";
        return false;
    }
    if (GetLe32(head + 8) != kPackageFormatVersion) {
        error = "the package " + path + " has a format this engine does not know";
        return false;
    }
    const uint32_t kind = GetLe32(head + 12);
    m_header.kind = kind == 0 ? PackageKind::Full : PackageKind::Incremental;
    m_header.baseVersion = static_cast<int32_t>(GetLe32(head + 16));
    m_header.version = static_cast<int32_t>(GetLe32(head + 20));
    m_header.date = GetLe32(head + 24);
    m_header.entryCount = GetLe32(head + 28);
    std::memcpy(m_header.checksum, head + 32, kSha256Bytes);
    // A kind above 1 is refused here, even though the mapping above folds it into Incremental. A
    // full package must have base 0, and an incremental one must move strictly forward from a
    // positive base: base 41 to version 42 passes, base 42 to version 42 fails.
    const bool consistent = kind <= 1 && m_header.version > 0 && IsCalendarDate(m_header.date) &&
                            (kind == 0 ? m_header.baseVersion == 0
                                       : m_header.baseVersion > 0 && m_header.baseVersion < m_header.version);
    if (!consistent) {
        error = "the package " + path + " has a damaged header";
        return false;
    }

    // The checksum first, over everything after the header: nothing of a damaged package is applied.
    EVP_MD_CTX* hash = EVP_MD_CTX_new();
    EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
    // A one-megabyte buffer, kept in the member so that ReadData reuses it for entry data.
    m_block.resize(1 << 20);
    size_t got;
    while ((got = std::fread(m_block.data(), 1, m_block.size(), m_file)) > 0)
        EVP_DigestUpdate(hash, m_block.data(), got);
    // A read error ends the loop just as end of file does, so ferror is what tells a failed read
    // from a complete one.
    const bool readFailed = std::ferror(m_file) != 0;
    uint8_t digest[kSha256Bytes];
    EVP_DigestFinal_ex(hash, digest, nullptr);
    EVP_MD_CTX_free(hash);
    if (readFailed) {
        error = "the package " + path + " cannot be read: " + std::strerror(errno);
        return false;
    }
    if (std::memcmp(digest, m_header.checksum, kSha256Bytes) != 0) {
        error = "the package " + path + " is damaged: its checksum does not match its content";
        return false;
    }
    // Back to the first entry, since hashing left the position at end of file.
    if (std::fseek(m_file, static_cast<long>(kPackageHeaderBytes), SEEK_SET) != 0) {
        error = "the package " + path + " cannot be read";
        return false;
    }
    return true;
}

bool PackageReader::Next(Entry& entry, std::string& error) {
    // After entryCount entries, one more byte is tried. Any byte means trailing data and an error.
    // No byte means a clean end, reported as false with error untouched, so the caller tells the
    // two cases apart by whether error is empty.
    if (m_entriesRead == m_header.entryCount) {
        uint8_t extra;
        if (std::fread(&extra, 1, 1, m_file) == 1) {
            error = "the package holds more than its entries";
            return false;
        }
        return false;
    }
    uint8_t head[4];
    if (!ReadExact(head, sizeof head)) {
        error = "the package ends before its last entry";
        return false;
    }
    // Byte 0 is the operation, byte 1 is not read, and bytes 2 and 3 hold the name length,
    // little-endian. Lengths up to 65535 are read, but IsDefinitionFileName then refuses an empty
    // name or one over 255.
    const uint16_t nameBytes = static_cast<uint16_t>(head[2] | head[3] << 8);
    entry.name.assign(nameBytes, '\0');
    if (nameBytes > 0 && !ReadExact(entry.name.data(), nameBytes)) {
        error = "the package ends inside an entry";
        return false;
    }
    // Checked before the name is ever joined to a path, so an entry cannot reach outside its
    // folder with a slash or "..".
    if (!IsDefinitionFileName(entry.name)) {
        error = "the package names a file \"" + entry.name + "\" that is not a plain definitions file name";
        return false;
    }
    if (head[0] == static_cast<uint8_t>(EntryOp::Put)) {
        uint8_t size[8];
        if (!ReadExact(size, sizeof size)) {
            error = "the package ends inside an entry";
            return false;
        }
        entry.op = EntryOp::Put;
        // Only the size is read; the data stays in the stream for ReadData, which must consume it
        // before the next call here.
        entry.size = GetLe64(size);
    } else if (head[0] == static_cast<uint8_t>(EntryOp::Remove)) {
        entry.op = EntryOp::Remove;
        entry.size = 0;
    } else {
        error = "the package holds an entry of an unknown kind";
        return false;
    }
    ++m_entriesRead;
    return true;
}

PackageWriter::~PackageWriter() {
    // A file still open means Close never ran or failed before closing, so the unfinished
    // temporary is removed rather than left beside the package.
    if (m_file) {
        std::fclose(m_file);
        ::unlink(m_temporary.c_str());
    }
    if (m_hash) EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_hash));
}

// Every byte sent through here is both hashed and written, which is how the checksum comes to
// cover exactly the bytes after the header.
bool PackageWriter::Write(const void* data, size_t bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_hash), data, bytes);
    return std::fwrite(data, 1, bytes, m_file) == bytes;
}

bool PackageWriter::Open(const std::string& path, PackageKind kind, int32_t baseVersion, int32_t version,
                         uint32_t date, std::string& error) {
    m_path = path;
    // Entries go into the temporary; the package path only appears once Close renames a complete
    // file onto it.
    m_temporary = path + ".partial";
    m_header.kind = kind;
    m_header.baseVersion = kind == PackageKind::Full ? 0 : baseVersion;
    m_header.version = version;
    m_header.date = date;
    m_file = platform::OpenFileForWriting(m_temporary, 0644);
    if (!m_file) {
        error = "cannot write " + m_temporary + ": " + std::strerror(errno);
        return false;
    }
    m_hash = EVP_MD_CTX_new();
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_hash), EVP_sha256(), nullptr);
    // The placeholder is written with fwrite rather than Write, so the header bytes stay out of
    // the hash while their space is reserved for Close.
    const uint8_t placeholder[kPackageHeaderBytes] = {};
    if (std::fwrite(placeholder, 1, sizeof placeholder, m_file) != sizeof placeholder) {
        error = "cannot write " + m_temporary;
        return false;
    }
    return true;
}

bool PackageWriter::AddFile(const std::string& name, const std::string& sourcePath, std::string& error) {
    if (!IsDefinitionFileName(name)) {
        error = "\"" + name +
                "\" is not a plain definitions file name (A-Z a-z 0-9 . _ -, not starting with \".\")";
        return false;
    }
    std::FILE* source = std::fopen(sourcePath.c_str(), "rbe");
    if (!source) {
        error = "cannot read " + sourcePath + ": " + std::strerror(errno);
        return false;
    }
    std::fseek(source, 0, SEEK_END);
    // The size is taken before the copy and compared with the bytes copied afterwards. A source
    // that grows or shrinks while being packed therefore fails, rather than producing an entry
    // whose size field disagrees with its data.
    const long size = std::ftell(source);
    std::fseek(source, 0, SEEK_SET);
    // Room for the 4-byte record, the longest accepted name of 255 bytes and the 8-byte size.
    uint8_t head[4 + 255 + 8];
    head[0] = static_cast<uint8_t>(EntryOp::Put);
    head[1] = 0;
    head[2] = static_cast<uint8_t>(name.size());
    head[3] = static_cast<uint8_t>(name.size() >> 8);
    std::memcpy(head + 4, name.data(), name.size());
    PutLe32(head + 4 + name.size(), static_cast<uint32_t>(static_cast<uint64_t>(size)));
    PutLe32(head + 8 + name.size(), static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
    // A negative size from ftell skips all writing and then fails the check below.
    bool ok = size >= 0 && Write(head, 12 + name.size());
    std::vector<char> block(1 << 20);
    size_t got;
    long copied = 0;
    while (ok && (got = std::fread(block.data(), 1, block.size(), source)) > 0) {
        ok = Write(block.data(), got);
        copied += static_cast<long>(got);
    }
    std::fclose(source);
    if (!ok || copied != size) {
        error = "cannot pack " + sourcePath;
        return false;
    }
    ++m_header.entryCount;
    return true;
}

bool PackageWriter::AddRemoval(const std::string& name, std::string& error) {
    if (!IsDefinitionFileName(name)) {
        error = "\"" + name + "\" is not a plain definitions file name";
        return false;
    }
    // A Remove record has no size field and no data: just the 4-byte record and the name.
    uint8_t head[4] = {static_cast<uint8_t>(EntryOp::Remove), 0, static_cast<uint8_t>(name.size()),
                       static_cast<uint8_t>(name.size() >> 8)};
    if (!Write(head, sizeof head) || !Write(name.data(), name.size())) {
        error = "cannot write " + m_temporary;
        return false;
    }
    ++m_header.entryCount;
    return true;
}

// Must follow a successful Open. Afterwards m_file is null, so the destructor neither closes nor
// unlinks.
bool PackageWriter::Close(std::string& error) {
    uint8_t head[kPackageHeaderBytes] = {};
    std::memcpy(head, kPackageMagic, sizeof kPackageMagic);
    PutLe32(head + 8, kPackageFormatVersion);
    PutLe32(head + 12, static_cast<uint32_t>(m_header.kind));
    PutLe32(head + 16, static_cast<uint32_t>(m_header.baseVersion));
    PutLe32(head + 20, static_cast<uint32_t>(m_header.version));
    PutLe32(head + 24, m_header.date);
    PutLe32(head + 28, m_header.entryCount);
    // The hash has taken every entry byte written since Open, so finishing it now yields the
    // checksum over all content after the header.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_hash), head + 32, nullptr);
    // The header overwrites the zeroed placeholder, and fsync puts everything on disk before the
    // rename can make the package visible.
    const bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 &&
                    std::fwrite(head, 1, sizeof head, m_file) == sizeof head && std::fflush(m_file) == 0 &&
                    ::fsync(::fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    // rename replaces the package path in one step, so the path shows either the old file or a
    // complete new one. On any failure the temporary is removed.
    if (!ok || !closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        ::unlink(m_temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zavro::tqte
