#pragma once
// The MD5 digest of a downloaded package, and its check against the manifest's value.

#include <optional>
#include <string>

namespace zavro::update {

// The file's digest as 32 upper-case hexadecimal digits, read in one streaming pass through one
// descriptor; nothing when the file cannot be read or is not a plain file.
std::optional<std::string> Md5OfFile(const std::string& path);

// The same for a file just downloaded, which is never read through a link.
std::optional<std::string> Md5OfDownload(const std::string& path);

}  // namespace zavro::update

// True when the downloaded file's digest (Md5OfDownload) equals the expected text without regard
// to case. Logs the outcome; a file that cannot be read, or a link, does not validate.
bool ValidateMD5(const std::string& path, const std::string& expected);
