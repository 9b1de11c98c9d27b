#pragma once
// Registry key paths and the case fold that makes key and value names compare
// case-insensitively. Internal to the registry store.

#include <string>
#include <string_view>
#include <vector>

namespace zavro::platform {

// The key names along a "\"-separated path; empty segments (leading, trailing or doubled
// separators) are dropped, so "" and "\" name the hive root.
std::vector<std::string> SplitRegistryPath(std::string_view path);

// The form under which a name is compared and ordered: every character mapped to its simple
// upper case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic), invalid UTF-8 replaced.
std::string FoldRegistryName(std::string_view name);

// The name as it is stored: valid UTF-8 (bad sequences become U+FFFD), case kept.
std::string CleanRegistryName(std::string_view name);

}  // namespace zavro::platform
