#include "DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zavro::doc {
namespace {

// Byte-order mark or the zero byte that an ASCII first character has in 16-bit text.
bool LooksLikeUtf16(const std::string& b, bool& big_endian) {
    if (b.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(b[0]), b1 = static_cast<unsigned char>(b[1]);
    if (b0 == 0xFF && b1 == 0xFE) return big_endian = false, true;
    if (b0 == 0xFE && b1 == 0xFF) return big_endian = true, true;
    if (b0 != 0 && b1 == 0) return big_endian = false, true;
    if (b0 == 0 && b1 != 0) return big_endian = true, true;
    return false;
}

// Reads at most limit + 1 bytes, so that an endless source ends too.
bool ReadBounded(int fd, size_t limit, std::string& bytes, std::string& reason) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    reason = "larger than " + std::to_string(limit >> 20) + " MiB, more than any document holds";
    return false;
}

}  // namespace

bool ReadDocumentFile(const std::string& path, DocumentFile& file, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        ok = false, reason = "a folder, not a document";
    else
        ok = ReadBounded(fd, kMaxDocumentBytes, file.bytes, reason);
    ::close(fd);
    if (!ok) return false;

    bool big_endian = false;
    // A lone last byte cannot be handed over as text; such a file goes to the reader as bytes,
    // which reports the cut character itself.
    file.is_utf16 = LooksLikeUtf16(file.bytes, big_endian) && file.bytes.size() % 2 == 0;
    if (file.is_utf16) {
        file.text.clear();
        file.text.reserve(file.bytes.size() / 2);
        for (size_t i = 0; i + 1 < file.bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(file.bytes[i + (big_endian ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(file.bytes[i + (big_endian ? 0 : 1)]);
            file.text.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
    }
    return true;
}

}  // namespace zavro::doc
