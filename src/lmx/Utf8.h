#pragma once
// UTF-8 checks and the transcoders that turn every accepted input encoding into UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lmx {

// Length of the longest prefix of text that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
size_t valid_utf8_prefix(const char* text, size_t length);

// Whether XML 1.0 allows the code point as a character of a document: tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
constexpr bool is_xml_char(uint32_t code_point) {
    return code_point == 0x9 || code_point == 0xA || code_point == 0xD ||
           (code_point >= 0x20 && code_point <= 0xD7FF) || (code_point >= 0xE000 && code_point <= 0xFFFD) ||
           (code_point >= 0x10000 && code_point <= 0x10FFFF);
}

// Length of the longest prefix of well-formed UTF-8 text that holds only characters XML 1.0
// allows (the text must already be known to be well-formed UTF-8).
size_t xml_char_prefix(const char* text, size_t length);

enum class c_unit_order { little_endian, big_endian };

// Appends the UTF-8 form of 16-bit text to out. With pairs, surrogate pairs are combined;
// without them (two-byte characters only) any surrogate unit is refused. Returns true when
// all bytes were converted; false when it stopped at an unpaired surrogate or a lone last byte.
bool transcode_utf16(const uint8_t* bytes, size_t length, c_unit_order order, bool pairs, std::string& out);

// Appends the UTF-8 form of single-byte text (each byte is its character's code point).
void transcode_single_byte(const uint8_t* bytes, size_t length, std::string& out);

}  // namespace lmx
