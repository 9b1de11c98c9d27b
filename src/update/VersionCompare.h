#pragma once
// Version texts as the update service writes them: dotted for installer packages
// ("5.1.0.12"), plain integers for definition packages ("20431").

#include <cstdint>
#include <string_view>

namespace zavro::update {

// The leading integer of a text, read as the C run time's wide "to long" does: leading
// white space and a sign are allowed, reading stops at the first non-digit, no digits give 0,
// values beyond 32 bits saturate.
int32_t ReadLeadingInteger(std::string_view text);

}  // namespace zavro::update

// Compares dotted versions piece by piece (empty pieces skipped, the shorter padded with
// zeros): negative, zero or positive as a is lower, equal or higher than b.
int CompareVersions(std::string_view a, std::string_view b);

// low <= x < high: the upper end is excluded.
bool IsVersionInRange(std::string_view x, std::string_view low, std::string_view high);
