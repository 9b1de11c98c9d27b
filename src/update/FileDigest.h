#pragma once
// The digests of a package file as the manifest states them: MD5 and SHA-256 in upper-case
// hexadecimal.

#include <cstddef>
#include <optional>
#include <string>

namespace zavro::update {

// The file's digest, read in one streaming pass through one descriptor; nothing when the file
// cannot be read or is not a plain file.
std::optional<std::string> Md5OfFile(const std::string& path);
std::optional<std::string> Sha256OfFile(const std::string& path);

// Digest bytes as upper-case hexadecimal digits.
std::string DigestText(const unsigned char* digest, size_t length);

}  // namespace zavro::update
