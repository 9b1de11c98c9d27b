#pragma once
// Conversions between the program's UTF-8 text and the UTF-16 that the outside world sees
// (log file, configuration documents, the exported C interface).
// Invalid input never fails: each bad sequence becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace zavro::platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Length of a null-terminated UTF-16 string; 0 for a null pointer.
size_t Utf16Length(const char16_t* text);

// UTF-8 from a null-terminated UTF-16 string; empty for a null pointer.
std::string Utf16ToUtf8(const char16_t* text);

// Text stored as UTF-16LE bytes (configuration files): the byte-order mark FF FE and the code
// units, low byte first. Reading takes the units after an optional mark; an odd last byte is dropped.
std::string Utf16LeBytesWithBom(std::u16string_view text);
bool StartsWithUtf16LeBom(std::string_view bytes);
std::u16string Utf16LeBytesToText(std::string_view bytes);

// Cuts text to at most maxUnits UTF-16 code units without splitting a surrogate pair.
void TruncateUtf16(std::u16string& text, size_t maxUnits);

}  // namespace zavro::platform
