#pragma once
// Percent-encoding of a value placed into a URL query.

#include <optional>
#include <string>
#include <string_view>

namespace zavro::http {

// Every byte except the unreserved characters (letters, digits, "-", ".", "_", "~") becomes
// %XX, so spaces, "&", "=", "#", "%" and non-ASCII UTF-8 reach the server intact.
// nullopt only when memory runs out.
std::optional<std::string> EscapeQueryValue(std::string_view text);

}  // namespace zavro::http
