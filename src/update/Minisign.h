#pragma once
// Detached signatures in minisign's format: Ed25519 keys with an 8-byte key id, a signature of
// the file's BLAKE2b-512 digest (the prehashed form; the legacy form, a signature of the file
// itself, is refused), and a trusted comment signed together with that signature. The files are the ones the
// minisign tool reads and writes, so operators can use either.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavro::update {

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
    MinisignKeyId keyId{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSecretKey {
    MinisignKeyId keyId{};
    std::array<unsigned char, 64> key{};  // Ed25519 seed followed by the public key
};

struct MinisignKeyPair {
    MinisignSecretKey secretKey;
    MinisignPublicKey publicKey;
};

struct MinisignVerification {
    bool valid = false;
    std::string error;  // when not valid: why, in plain words
    std::string trustedComment;
    std::int64_t timestamp = 0;  // the trusted comment's timestamp:<Unix seconds>
};

// A public key: its base64 line alone, or a .pub file's text with the untrusted comment line.
// Nothing, with the reason in *why, when the text holds no usable key.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text, std::string* why);

// An unencrypted secret key file's text, as `minisign -G -W` writes it.
std::optional<MinisignSecretKey> ParseMinisignSecretKey(std::string_view text, std::string* why);

// Checks a .minisig file's text for the message: made by one of the trusted keys, over this
// message, with an untouched trusted comment that holds a timestamp.
MinisignVerification VerifyMinisign(std::string_view message, std::string_view signatureText,
                                    const std::vector<MinisignPublicKey>& trustedKeys);

// The .minisig text for the message, in the prehashed form, with the trusted comment
// "timestamp:<timestamp>\tfile:<fileName>\thashed". Control characters in the file name are
// written as "_" so that the comment stays one line of three fields.
std::string SignMinisign(std::string_view message, const MinisignSecretKey& key, std::int64_t timestamp,
                         std::string_view fileName);

// The .minisig text for the message, in the prehashed form, with the trusted comment as given
// (one line: the caller keeps line breaks out of it).
std::string SignMinisignWithComment(std::string_view message, const MinisignSecretKey& key,
                                    std::string_view trustedComment);

MinisignKeyPair GenerateMinisignKeyPair();

// The files' text as minisign writes them; the secret key is not encrypted.
std::string MinisignPublicKeyFileText(const MinisignPublicKey& key);
std::string MinisignSecretKeyFileText(const MinisignSecretKey& key);

}  // namespace zavro::update
