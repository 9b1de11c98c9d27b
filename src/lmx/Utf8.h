#pragma once
// UTF-8 checks and the transcoders that turn every accepted input encoding into UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lmx {

// Length of the longest prefix of text that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
size_t valid_utf8_prefix(const char* text, size_t length);

enum class c_unit_order { little_endian, big_endian };

// Appends the UTF-8 form of 16-bit text to out. With pairs, surrogate pairs are combined;
// without them (two-byte characters only) any surrogate unit is refused. Returns true when
// all bytes were converted; false when it stopped at an unpaired surrogate or a lone last byte.
bool transcode_utf16(const uint8_t* bytes, size_t length, c_unit_order order, bool pairs, std::string& out);

// Appends the UTF-8 form of single-byte text (each byte is its character's code point).
void transcode_single_byte(const uint8_t* bytes, size_t length, std::string& out);

}  // namespace lmx
