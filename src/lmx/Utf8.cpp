#include "lmx/Utf8.h"

#include <cstring>

#include "platform/Utf.h"

namespace lmx {

size_t valid_utf8_prefix(const char* text, size_t length) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length) {
        // Plain ASCII runs are the common case: check eight bytes at a time.
        while (i + 8 <= length) {
            uint64_t block;
            std::memcpy(&block, s + i, 8);
            if (block & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= length) break;
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t need;
        uint8_t low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            need = 1;
        else if (c == 0xE0)
            need = 2, low = 0xA0;
        else if (c == 0xED)
            need = 2, high = 0x9F;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF)
            need = 2;
        else if (c == 0xF0)
            need = 3, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            need = 3;
        else if (c == 0xF4)
            need = 3, high = 0x8F;
        else
            return i;
        if (i + need >= length) return i;
        if (s[i + 1] < low || s[i + 1] > high) return i;
        for (size_t k = 2; k <= need; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return i;
        i += need + 1;
    }
    return length;
}

size_t xml_char_prefix(const char* text, size_t length) {
    // Well-formed UTF-8 leaves two kinds of character XML refuses: the C0 controls other than
    // tab, line feed and carriage return (single bytes below 0x20), and U+FFFE and U+FFFF
    // (EF BF BE, EF BF BF). Surrogates and code points beyond U+10FFFF are not valid UTF-8.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length) {
        // Most text has neither a byte below 0x20 nor an 0xEF: pass eight bytes at a time.
        while (i + 8 <= length) {
            uint64_t block;
            std::memcpy(&block, s + i, 8);
            const uint64_t below_space = (block - kOnes * 0x20) & ~block & kHighs;
            const uint64_t ef = block ^ (kOnes * 0xEF);
            const uint64_t is_ef = (ef - kOnes) & ~ef & kHighs;
            if (below_space | is_ef) break;
            i += 8;
        }
        if (i >= length) break;
        const uint8_t c = s[i];
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) return i;
        if (c == 0xEF && i + 2 < length && s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF))
            return i;
        ++i;
    }
    return length;
}

bool transcode_utf16(const uint8_t* bytes, size_t length, c_unit_order order, bool pairs, std::string& out) {
    const size_t units = length / 2;
    out.reserve(out.size() + units + units / 2);
    auto unit_at = [&](size_t i) -> uint32_t {
        const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        return order == c_unit_order::little_endian ? (a | (b << 8)) : ((a << 8) | b);
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit_at(i);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (!pairs || u >= 0xDC00 || i + 1 >= units) return false;
            const uint32_t low = unit_at(i + 1);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        zavro::platform::AppendUtf8(out, u);
    }
    return length % 2 == 0;
}

void transcode_single_byte(const uint8_t* bytes, size_t length, std::string& out) {
    out.reserve(out.size() + length);
    for (size_t i = 0; i < length; ++i) zavro::platform::AppendUtf8(out, bytes[i]);
}

}  // namespace lmx
