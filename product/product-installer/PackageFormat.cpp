/*
 * Reads and writes the trailer at the end of a package file and checks the payload it points to.
 * EncodeTrailer lays out the magic, then the payload offset, its size and its SHA-256 digest, and
 * DecodeTrailer reverses that layout. LocatePayload reads the last kTrailerSize bytes and decodes
 * them. It then checks that the program part, the payload and the trailer add up exactly to the
 * file size, and finally hashes the payload with DigestFileRange and compares the result with the
 * recorded digest.
 */
#include "PackageFormat.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace zavro::product {

namespace {

// Least significant byte first: 0x0102 gives the bytes 02 01 00 00 00 00 00 00.
void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t GetU64(const std::string& in, size_t at) {
    uint64_t value = 0;
    // Walks from the highest byte down, so it reads back exactly what PutU64 wrote; at + 8 must
    // not pass the end of in.
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(in[at + i]);
    return value;
}

// Closes the descriptor on every return path of LocatePayload.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string EncodeTrailer(const PayloadLocation& location) {
    std::string out(kTrailerMagic, sizeof kTrailerMagic);
    PutU64(out, location.offset);
    PutU64(out, location.size);
    out.append(reinterpret_cast<const char*>(location.sha256.data()), location.sha256.size());
    return out;
}

bool DecodeTrailer(const std::string& bytes, PayloadLocation& location) {
    if (bytes.size() != kTrailerSize || std::memcmp(bytes.data(), kTrailerMagic, sizeof kTrailerMagic) != 0) {
        return false;
    }
    // Offsets 16, 24 and 32 follow the 16-byte magic and the two 8-byte numbers; the 32-byte
    // digest then ends at 64, which is kTrailerSize.
    location.offset = GetU64(bytes, 16);
    location.size = GetU64(bytes, 24);
    std::memcpy(location.sha256.data(), bytes.data() + 32, location.sha256.size());
    return true;
}

bool DigestFileRange(int fd, uint64_t offset, uint64_t size, std::array<uint8_t, 32>& digest) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    std::vector<char> buffer(1 << 16);
    while (size > 0) {
        const size_t want = size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
        const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        // An interrupted read is retried; a zero-byte read means the file ended before size bytes,
        // and that fails instead of yielding a digest of less data.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) != 1) return false;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
    unsigned int length = 0;
    return EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) == 1 && length == digest.size();
}

PayloadState LocatePayload(const std::string& packagePath, PayloadLocation& location, std::string& error) {
    const int fd = ::open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + packagePath + ": " + std::strerror(errno);
        return PayloadState::Damaged;
    }
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + packagePath + ": " + std::strerror(errno);
        return PayloadState::Damaged;
    }
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    // A file shorter than a trailer cannot carry one, so it is treated as a bare program, not as a
    // damaged package.
    if (fileSize < kTrailerSize) return PayloadState::Absent;
    std::string trailer(kTrailerSize, '\0');
    if (::pread(fd, trailer.data(), kTrailerSize, static_cast<off_t>(fileSize - kTrailerSize)) !=
        static_cast<ssize_t>(kTrailerSize)) {
        error = "cannot read the end of " + packagePath;
        return PayloadState::Damaged;
    }
    if (!DecodeTrailer(trailer, location)) return PayloadState::Absent;
    // Each term is checked against fileSize first, so the sum cannot wrap. For example, a
    // 1000-byte program, a 500-byte payload and a 64-byte trailer need a file of exactly 1564
    // bytes.
    if (location.offset > fileSize || location.size > fileSize ||
        location.offset + location.size + kTrailerSize != fileSize) {
        error = "the package " + packagePath + " is incomplete or damaged (its size does not match)";
        return PayloadState::Damaged;
    }
    std::array<uint8_t, 32> digest{};
    if (!DigestFileRange(fd, location.offset, location.size, digest)) {
        error = "cannot read the package " + packagePath;
        return PayloadState::Damaged;
    }
    if (digest != location.sha256) {
        error = "the package " + packagePath + " is damaged (its SHA-256 digest does not match)";
        return PayloadState::Damaged;
    }
    return PayloadState::Present;
}

}  // namespace zavro::product
