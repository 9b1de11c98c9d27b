/*
 * Converts text between UTF-8, UTF-16 code units and UTF-16LE bytes by hand. The UTF-8 decoder
 * checks each lead byte, its continuation bytes, overlong forms, the U+10FFFF limit and surrogate
 * values, and puts one U+FFFD in place of each bad sequence. The UTF-16 decoder joins surrogate
 * pairs and replaces a lone surrogate. Each direction writes through its own appender.
 */
#include "platform/Utf.h"

namespace zavro::platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Values above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800+0x3D
// = D83D and 0xDC00+0x200 = DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

// Trace: U+00E9 takes the two-byte branch, giving 0xC0|3 = C3 and 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    // A UTF-8 byte never yields more than one UTF-16 unit, so the input size is enough room.
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        // Stray continuation bytes 80 to BF and bytes F8 to FF match no lead pattern and take the
        // else branch.
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, minimum = 0x10000;
        } else {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
        }
        // The minimum rejects overlong forms (C0 AF gives 0x2F, under 0x80), and the range test
        // rejects encoded surrogates (ED A0 80 gives 0xD800). With E2 82 41 the third byte fails,
        // so one U+FFFD is written and the A is read next.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            i = j;  // resume at the first byte that did not belong to the sequence
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600, and the low unit is skipped.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

size_t Utf16Length(const char16_t* text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::string Utf16ToUtf8(const char16_t* text) {
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", Utf16Length(text)));
}

void TruncateUtf16(std::u16string& text, size_t maxUnits) {
    if (text.size() <= maxUnits) return;
    size_t cut = maxUnits;
    // If the last kept unit is a high surrogate, its partner would be cut, so it goes too and the
    // result may be one unit short: "a" D83D DE00 with maxUnits 2 becomes "a".
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.resize(cut);
}

std::string Utf16LeBytesWithBom(std::u16string_view text) {
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

bool StartsWithUtf16LeBom(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
           static_cast<uint8_t>(bytes[1]) == 0xFE;
}

std::u16string Utf16LeBytesToText(std::string_view bytes) {
    // Text without the mark is still read low byte first; the loop stops before an odd last byte.
    if (StartsWithUtf16LeBom(bytes)) bytes.remove_prefix(2);
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    return text;
}

}  // namespace zavro::platform
