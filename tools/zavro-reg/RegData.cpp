/*
 * Translates between command-line text and RegistryValue. kTypeNames maps the six type codes the
 * tool can write to their names, for RegTypeFromName and RegTypeName. ParseRegData turns /d text
 * into a value for each type and writes a one-line reason on mismatch. FormatRegData goes the
 * other way for query output: numbers become 0x hex, and multi-strings are joined by the two
 * characters backslash and zero, which is also add's default separator.
 */
#include "RegData.h"

#include <strings.h>

#include <charconv>
#include <cstdio>

#include "platform/Utf.h"

namespace zavro::reg {

using namespace zavro::platform;

namespace {

struct TypeName {
    uint32_t type;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_DWORD, "REG_DWORD"},
    {REG_QWORD, "REG_QWORD"}, {REG_BINARY, "REG_BINARY"},       {REG_MULTI_SZ, "REG_MULTI_SZ"},
};

template <typename T>
bool ParseNumber(std::string_view text, T& number) {
    int base = 10;
    // The prefix is dropped only when digits follow it, so "0x" stays whole; base 10 then stops at
    // the x, and the end check fails. "0x1F" gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    // from_chars takes no sign for these unsigned types and reports overflow, so "4294967296"
    // fails for REG_DWORD.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    // Trailing characters fail because end must reach the end of the text; for example, "12abc" is
    // rejected.
    return ec == std::errc() && end == text.data() + text.size();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes) {
    // Digits must come in pairs, so "ABC" fails. Empty text gives no bytes and succeeds.
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        // For example, "1f" becomes the byte 0x1F.
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        // Two uppercase digits per byte, with no separators, so this output can be given back to
        // /d.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::string Hex(uint64_t number) {
    char text[24];
    // Lowercase hex, for example 255 gives "0xff"; 24 bytes hold the prefix, 16 digits and the
    // terminator.
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(number));
    return text;
}

// The strings of a REG_MULTI_SZ up to the empty one that ends the list, joined by "\0".
std::string JoinMultiString(const std::vector<uint8_t>& data) {
    std::string joined;
    std::u16string current;
    bool first = true;
    // Each pair of bytes is one little-endian UTF-16 unit; a final odd byte is ignored.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit != 0) {
            current.push_back(unit);
            continue;
        }
        // An empty string after a terminator ends the list.
        if (current.empty()) break;
        joined += (first ? "" : "\\0") + Utf16ToUtf8(current);
        first = false;
        current.clear();
    }
    // A last string without a terminator is still shown.
    if (!current.empty()) joined += (first ? "" : "\\0") + Utf16ToUtf8(current);
    return joined;
}

}  // namespace

bool RegTypeFromName(std::string_view name, uint32_t& type) {
    for (const TypeName& entry : kTypeNames) {
        // Lengths are compared first, so "REG_S" does not match "REG_SZ" by prefix.
        if (name.size() == std::char_traits<char>::length(entry.name) &&
            ::strncasecmp(name.data(), entry.name, name.size()) == 0) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

std::string RegTypeName(uint32_t type) {
    // REG_NONE is named here because kTypeNames lists only the types the tool can write.
    if (type == REG_NONE) return "REG_NONE";
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type) return entry.name;
    }
    return Hex(type);
}

bool ParseRegData(uint32_t type, std::string_view text, std::string_view separator, RegistryValue& value,
                  std::string& error) {
    switch (type) {
        case REG_DWORD: {
            uint32_t number = 0;
            // A failed number parse breaks out of the switch to the shared error message below.
            if (!ParseNumber(text, number)) break;
            value = RegistryValue::DWord(number);
            return true;
        }
        case REG_QWORD: {
            uint64_t number = 0;
            if (!ParseNumber(text, number)) break;
            value = RegistryValue::QWord(number);
            return true;
        }
        case REG_BINARY: {
            std::vector<uint8_t> bytes;
            if (!ParseHexBytes(text, bytes)) break;
            value = RegistryValue::Binary(std::move(bytes));
            return true;
        }
        case REG_MULTI_SZ: {
            std::string joined;
            for (size_t start = 0;;) {
                // For example, "a,,b" with separator "," gives "a", NUL, NUL, "b". Empty pieces
                // are kept.
                const size_t end = text.find(separator, start);
                // On the last piece, npos as the count takes the rest of the text.
                joined.append(text.substr(start, end == std::string_view::npos ? end : end - start));
                if (end == std::string_view::npos) break;
                joined.push_back('\0');
                start = end + separator.size();
            }
            value = RegistryValue::String(joined, REG_MULTI_SZ);
            return true;
        }
        default:
            // Of the types RegTypeFromName yields, only REG_SZ and REG_EXPAND_SZ arrive here, and
            // the text is stored as it is.
            value = RegistryValue::String(text, type);
            return true;
    }
    error = "Invalid data for " + RegTypeName(type) + ": \"" + std::string(text) + "\"";
    return false;
}

std::string FormatRegData(const RegistryValue& value) {
    switch (value.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return value.AsString();
        case REG_MULTI_SZ:
            return JoinMultiString(value.data);
        case REG_DWORD:
            // The size check covers malformed data; a number of the wrong size falls through to
            // hex bytes.
            if (value.data.size() == 4) return Hex(value.AsDWord());
            break;
        case REG_QWORD:
            if (value.data.size() == 8) return Hex(value.AsQWord());
            break;
        default:
            break;
    }
    // REG_BINARY, REG_NONE, types without a name and numbers of the wrong size all print as hex
    // bytes.
    return HexBytes(value.data);
}

}  // namespace zavro::reg
