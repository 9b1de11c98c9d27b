#pragma once
// Writing the site's files so that a server reading them at the same moment sees either the
// old file or the new one, never a part of one: each file is made under a temporary name in
// its final folder and renamed over the old one.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavro::publish {

// Writes bytes to path (mode 0644), creating the parent folders.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Puts the file source at destination: a hard link when the file system allows one, else a
// copy. A destination that already is the source is left alone.
bool PlaceFileAtomically(const std::string& source, const std::string& destination, std::string& error);

// Removes every file below folder whose path is not in keep, then the folders left empty.
// The paths removed are added to removed.
bool RemoveFilesExcept(const std::string& folder, const std::set<std::string>& keep,
                       std::vector<std::string>& removed, std::string& error);

}  // namespace zavro::publish
