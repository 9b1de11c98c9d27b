#pragma once
// The string tables compiled into the program, as raw text.

#include <cstdint>
#include <span>
#include <string_view>

namespace zavro::resources {

struct EmbeddedStringTable {
    uint16_t language;      // LANGID; 0 for the language-neutral table
    std::string_view text;  // the table file's content
};

std::span<const EmbeddedStringTable> EmbeddedStringTables();

}  // namespace zavro::resources
