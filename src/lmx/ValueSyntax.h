#pragma once
// Reading and writing the schema's simple values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lmx {

// Each returns 0 or the binding code: 35 bad format, 36 above the type's maximum, 37 below
// its minimum. Leading and trailing whitespace is ignored.
int parse_boolean(std::string_view text, bool& value);
int parse_int(std::string_view text, int32_t& value);
int parse_unsigned_int(std::string_view text, uint32_t& value);
int parse_unsigned_long(std::string_view text, uint64_t& value);
// Exactly 2 * bytes hexadecimal digits of either case, kept as written.
int parse_hex_binary(std::string_view text, size_t bytes, std::string& value);

void append_boolean(std::string& out, bool value);
void append_integer(std::string& out, int64_t value);
void append_integer(std::string& out, uint64_t value);

}  // namespace lmx
