#pragma once
// The MD5 digest of a downloaded package, and its check against the manifest's value.

#include <optional>
#include <string>

namespace zavro::update {

// The file's digest as 32 upper-case hexadecimal digits, read in one streaming pass;
// nothing when the file cannot be read.
std::optional<std::string> Md5OfFile(const std::string& path);

}  // namespace zavro::update

// True when the file's digest equals the expected text without regard to case. Logs the
// outcome; a file that cannot be read does not validate.
bool ValidateMD5(const std::string& path, const std::string& expected);
