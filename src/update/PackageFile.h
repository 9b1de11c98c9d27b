#pragma once
// Where a downloaded package is stored: the download folder and the last segment of its URL.

#include <cstddef>
#include <string>

namespace zavro::update {

// Everything after the URL's last "/" (the whole URL when it has none), cut to 259 bytes
// without splitting a character.
std::string PackageFileName(const std::string& url);

// A name that stays inside the download folder: not empty, not "." or "..", no "/" or "\",
// no control characters.
bool IsPlainFileName(const std::string& name);

// folder + name, with one separator between them, cut to pathChars - 1 UTF-16 characters
// (the size of the caller's buffer).
std::string PackageFilePath(const std::string& folder, const std::string& name, size_t pathChars);

// Whether path fits a caller's buffer of pathChars UTF-16 characters, terminator included.
bool FitsPathBuffer(const std::string& path, size_t pathChars);

}  // namespace zavro::update
