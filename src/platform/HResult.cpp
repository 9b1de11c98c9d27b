/*
 * Writes an HRESULT as "0x" and eight upper-case hex digits and reads that form back.
 */
#include "platform/HResult.h"

#include <cstdio>

namespace zavro::platform {

std::string HResultText(HRESULT hr) {
    char text[16];
    // The unsigned cast prints a negative value as its bit pattern: E_FAIL gives "0x80004005".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
    return text;
}

bool ParseHResultText(const std::string& text, HRESULT& hr) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    size_t digits = 0;
    uint32_t value = 0;
    // Reading stops at the ninth digit or the first non-hex character, so "0x1Gz" gives 1 and
    // "0x123456789" gives 0x12345678.
    for (size_t i = 2; i < text.size() && digits < 8; ++i, ++digits) {
        char c = text[i];
        uint32_t nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            break;
        value = value << 4 | nibble;
    }
    if (digits == 0) return false;
    hr = static_cast<HRESULT>(value);
    return true;
}

}  // namespace zavro::platform
