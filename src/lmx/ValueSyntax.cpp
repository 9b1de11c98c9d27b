/*
 * Parses and formats the schema's simple values. Each parser trims space, tab, carriage return and
 * line feed, checks the syntax, and returns 0 or a binding code, writing its output only on
 * success. The integer parsers share one path: parse_signed_magnitude turns the sign and digits
 * into a 64-bit magnitude with an overflow flag, then check_bounds tests it against the type's
 * range before the value is stored. The writers append to the string they are given, with no
 * separator.
 */
#include "lmx/ValueSyntax.h"

#include <charconv>
#include <limits>

#include "lmx/BindingErrorCodes.h"

namespace lmx {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Optional sign and at least one digit, nothing else. The magnitude saturates just above
// the largest 64-bit value so that any bound check still sees it as too large.
int parse_signed_magnitude(std::string_view text, bool& negative, uint64_t& magnitude, bool& overflow) {
    text = trim(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return ELMX_VALUE_BAD_FORMAT;
    magnitude = 0;
    overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return ELMX_VALUE_BAD_FORMAT;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // The test comes before multiplying. At magnitude 1844674407370955161 a digit of 6 would
        // wrap, so overflow is set and the magnitude stops growing, while a digit of 5 still fits,
        // giving 18446744073709551615. Later digits are still checked for format.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    return ELMX_OK;
}

// Checks a parsed magnitude against [-minMagnitude, max].
int check_bounds(bool negative, uint64_t magnitude, bool overflow, uint64_t minMagnitude, uint64_t max) {
    // A negative zero passes any range, so "-0" reads as 0 even for unsigned types. For int32, a
    // minus sign with magnitude 2147483648 is accepted as the minimum.
    if (negative && magnitude != 0 && (overflow || magnitude > minMagnitude)) return ELMX_VALUE_EXCEEDS_MIN;
    if (!negative && (overflow || magnitude > max)) return ELMX_VALUE_EXCEEDS_MAX;
    return ELMX_OK;
}

}  // namespace

int parse_hex_binary(std::string_view text, size_t bytes, std::string& value) {
    text = trim(text);
    // For a 32-byte digest this means exactly 64 digits after trimming.
    if (text.size() != 2 * bytes) return ELMX_VALUE_BAD_FORMAT;
    for (const char c : text)
        if (!is_hex_digit(c)) return ELMX_VALUE_BAD_FORMAT;
    value.assign(text);
    return ELMX_OK;
}

int parse_boolean(std::string_view text, bool& value) {
    text = trim(text);
    // Only these four forms are accepted, and case matters: "TRUE" gives ELMX_VALUE_BAD_FORMAT.
    if (text == "true" || text == "1")
        value = true;
    else if (text == "false" || text == "0")
        value = false;
    else
        return ELMX_VALUE_BAD_FORMAT;
    return ELMX_OK;
}

int parse_int(std::string_view text, int32_t& value) {
    bool negative, overflow;
    uint64_t magnitude;
    if (int code = parse_signed_magnitude(text, negative, magnitude, overflow)) return code;
    if (int code = check_bounds(negative, magnitude, overflow, 2147483648u, 2147483647u)) return code;
    // Negating through int64 keeps -2147483648 representable before it is narrowed to 32 bits.
    value =
        negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return ELMX_OK;
}

int parse_unsigned_int(std::string_view text, uint32_t& value) {
    bool negative, overflow;
    uint64_t magnitude;
    if (int code = parse_signed_magnitude(text, negative, magnitude, overflow)) return code;
    if (int code = check_bounds(negative, magnitude, overflow, 0, std::numeric_limits<uint32_t>::max()))
        return code;
    value = static_cast<uint32_t>(magnitude);
    return ELMX_OK;
}

int parse_unsigned_long(std::string_view text, uint64_t& value) {
    bool negative, overflow;
    uint64_t magnitude;
    if (int code = parse_signed_magnitude(text, negative, magnitude, overflow)) return code;
    if (int code = check_bounds(negative, magnitude, overflow, 0, std::numeric_limits<uint64_t>::max()))
        return code;
    value = magnitude;
    return ELMX_OK;
}

void append_boolean(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

template <class T>
static void append_number(std::string& out, T value) {
    // 24 characters hold the 20 digits of the largest uint64 and the 20 characters of the smallest
    // int64 including its minus sign, so to_chars has room for any value.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_integer(std::string& out, int64_t value) {
    append_number(out, value);
}
void append_integer(std::string& out, uint64_t value) {
    append_number(out, value);
}

}  // namespace lmx
