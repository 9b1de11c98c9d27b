#pragma once
// Fills the printf-style placeholders of a text from the string tables (%s, %d, %u, %%) with
// values, in order. Unlike printf it cannot misread a translated text: a placeholder without a
// value stays as it is, and a value is never read as a format.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zavro::strings {

std::string FillPlaceholders(std::string_view format, std::initializer_list<std::string> values);

// The placeholders of a text in order ("%s", "%d", "%1", ...), "%%" left out: translations must
// keep them.
std::vector<std::string> Placeholders(std::string_view text);

}  // namespace zavro::strings
