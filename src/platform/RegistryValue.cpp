/*
 * Builds and reads the byte form of registry values. Strings are UTF-16 little-endian code units
 * ending in a two-byte zero, numbers are the little-endian bytes of their width, and binary data
 * is kept as given. The factory functions encode. The As accessors decode whatever bytes data
 * holds, so a short buffer reads as the bytes present with the higher bytes zero.
 */
#include "platform/Registry.h"
#include "platform/Utf.h"

namespace zavro::platform {

namespace {

// Low byte first: 'A' (0x0041) becomes 41 00.
void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text) {
    for (char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

void AppendTerminator(std::vector<uint8_t>& out) {
    out.insert(out.end(), 2, 0);
}

template <typename T>
std::vector<uint8_t> LittleEndian(T value) {
    std::vector<uint8_t> bytes(sizeof(T));
    // Byte i holds bits 8i to 8i+7, so DWord(0x12345678) stores 78 56 34 12.
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

template <typename T>
T FromLittleEndian(const std::vector<uint8_t>& bytes) {
    T value = 0;
    // Reads up to the shorter of the type's width and data: the 2-byte data 01 02 reads as 0x0201,
    // missing high bytes stay zero and extra bytes are ignored.
    for (size_t i = 0; i < sizeof(T) && i < bytes.size(); ++i) value |= static_cast<T>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

// For REG_MULTI_SZ the text holds the strings separated by '\0'; each is stored with its
// terminator and the list ends with one more. Empty strings cannot be part of such a list.
RegistryValue RegistryValue::String(std::string_view utf8, uint32_t type) {
    RegistryValue value;
    value.type = type;
    if (type == REG_MULTI_SZ) {
        size_t start = 0;
        // start may reach size() so that a piece after the last '\0' is still read; each turn
        // moves past one separator.
        while (start <= utf8.size()) {
            size_t end = utf8.find('\0', start);
            if (end == std::string_view::npos) end = utf8.size();
            // Leading, trailing or doubled separators yield empty pieces, which are dropped, since
            // an empty string inside the list would read as its end.
            if (end > start) {
                AppendUtf16Le(value.data, Utf8ToUtf16(utf8.substr(start, end - start)));
                AppendTerminator(value.data);
            }
            start = end + 1;
        }
    } else {
        AppendUtf16Le(value.data, Utf8ToUtf16(utf8));
    }
    // Every type gets one final terminator; for REG_MULTI_SZ it closes the list, so "a\0b" stores
    // the units a 0 b 0 0, and empty text stores only this terminator.
    AppendTerminator(value.data);
    return value;
}

RegistryValue RegistryValue::DWord(uint32_t number) {
    return {REG_DWORD, LittleEndian(number)};
}

RegistryValue RegistryValue::QWord(uint64_t number) {
    return {REG_QWORD, LittleEndian(number)};
}

RegistryValue RegistryValue::Binary(std::vector<uint8_t> bytes) {
    return {REG_BINARY, std::move(bytes)};
}

std::string RegistryValue::AsString() const {
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return {};
    std::u16string text;
    // Whole code units are read up to the first zero unit; an odd trailing byte is ignored, and
    // for REG_MULTI_SZ only the first string comes back.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8(text);
}

uint32_t RegistryValue::AsDWord() const {
    return FromLittleEndian<uint32_t>(data);
}

uint64_t RegistryValue::AsQWord() const {
    return FromLittleEndian<uint64_t>(data);
}

const char* RegistryHiveName(RegistryHive hive) {
    // Any hive other than LocalMachine is named as the current user's.
    return hive == RegistryHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace zavro::platform
