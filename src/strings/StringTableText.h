#pragma once
// The text format of a string table: one entry a line, "<id><TAB><text>"; in the text "\n" is a
// line break, "\t" a tab and "\\" a backslash; lines starting with "#" are comments and blank
// lines are ignored. Ids are 16-bit, as resource ids are.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zavro::strings {

using StringEntries = std::map<uint32_t, std::string>;

struct StringTableProblem {
    size_t line = 0;  // 1-based
    std::string reason;
};

// Resolves the escapes of one entry's text (\n, \t, \\); false with a reason for a raw control
// character, an unknown escape or a backslash at the end.
bool UnescapeTableText(std::string_view raw, std::string& text, std::string& reason);

// Parses a table into its entries (escapes resolved). Every bad line is left out, so one
// mistake cannot corrupt another entry; the result is false and problem describes the first one.
bool ParseStringTableText(std::string_view text, StringEntries& entries, StringTableProblem& problem);

}  // namespace zavro::strings
