#include "DocumentFile.h"

#include <fstream>
#include <iterator>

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

}  // namespace

bool ReadDocumentFile(const std::string& path, DocumentFile& file) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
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
