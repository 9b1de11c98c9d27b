#pragma once
// The signing key of a site: the keygen command, which writes a key pair in minisign's files,
// and reading the secret key that build --sign-key names.

#include <optional>
#include <string>

#include "update/Minisign.h"

namespace zavro::publish {

// Writes a new key pair: the secret key (unencrypted, readable by its owner only) and the public
// key that clients trust. Existing files are never replaced. The process exit code (0 or 1).
int RunKeygen(const std::string& secretKeyPath, const std::string& publicKeyPath);

// The secret key of an unencrypted minisign key file; nothing, with the reason in error, when
// the file cannot be read or holds no usable key.
std::optional<zavro::update::MinisignSecretKey> ReadSigningKey(const std::string& path, std::string& error);

}  // namespace zavro::publish
