/*
 * Orders version texts numerically. SplitVersion breaks a text at dots into integers read by
 * ReadLeadingInteger. CompareVersions walks the two lists side by side, taking any missing piece
 * as 0, and IsVersionInRange builds a half-open range test on top of it.
 */
#include "update/VersionCompare.h"

#include <cctype>
#include <climits>
#include <vector>

using zavro::update::ReadLeadingInteger;

namespace {

// Empty pieces are dropped, so "1..2" and "1.2." both give {1, 2}; a non-numeric piece such as
// "rc" still counts, as 0.
std::vector<int32_t> SplitVersion(std::string_view text) {
    std::vector<int32_t> pieces;
    size_t start = 0;
    // The "<=" lets the piece after a final dot be tried; once start reaches the size, dot equals
    // start, nothing is added and the loop ends.
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        if (dot > start) pieces.push_back(ReadLeadingInteger(text.substr(start, dot - start)));
        start = dot + 1;
    }
    return pieces;
}

}  // namespace

int32_t zavro::update::ReadLeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT32_MAX + 1 keeps long digit runs from overflowing int64_t and still lets
        // "-2147483648" come out exactly as INT32_MIN, while "+99999999999" ends as INT32_MAX.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int CompareVersions(std::string_view a, std::string_view b) {
    const std::vector<int32_t> left = SplitVersion(a);
    const std::vector<int32_t> right = SplitVersion(b);
    const size_t n = std::max(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = i < left.size() ? left[i] : 0;
        const int32_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsVersionInRange(std::string_view x, std::string_view low, std::string_view high) {
    return CompareVersions(low, x) <= 0 && CompareVersions(x, high) < 0;
}
