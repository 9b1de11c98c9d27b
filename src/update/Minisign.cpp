/*
 * Reads and writes minisign key and signature files and signs or verifies with libsodium's Ed25519
 * and BLAKE2b. Text is split by Lines, each base64 line is decoded to a blob of exact size, and
 * fields are read at the fixed offsets given by the constants below. Verification checks the
 * signature over the message's BLAKE2b-512 digest, then the global signature over that signature
 * followed by the trusted comment, and only then reads the comment's timestamp; signing builds the
 * same two signatures in the same order. The secret key parser also checks the stored checksum and
 * that the key's two halves belong together.
 */
#include "update/Minisign.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zavro::update {

namespace {

// Layouts of the decoded lines and blobs.
constexpr std::string_view kLegacyAlgorithm = "Ed";     // signature over the message itself: refused
// The prehashed tag differs from the legacy and key tags only in letter case, so every tag test is
// a case-sensitive byte comparison.
constexpr std::string_view kPrehashedAlgorithm = "ED";  // signature over its BLAKE2b-512 digest
constexpr std::string_view kKeyAlgorithm = "Ed";
constexpr std::string_view kChecksumAlgorithm = "B2";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;
// Public key blob: 2 + 8 + 32 = 42 bytes; signature blob: 2 + 8 + 64 = 74 bytes.
constexpr std::size_t kPublicKeyBlobSize = kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBlobSize = kAlgorithmSize + kKeyIdSize + kSignatureSize;
constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kChecksumSize = 32;
// signature algorithm, KDF algorithm, checksum algorithm, KDF salt, opslimit, memlimit,
// key id, secret key, checksum
constexpr std::size_t kKdfOffset = kAlgorithmSize;
constexpr std::size_t kChecksumAlgorithmOffset = kKdfOffset + kAlgorithmSize;
// The two 8s are the opslimit and memlimit fields: the key id sits at 2 + 2 + 2 + 32 + 8 + 8 = 54,
// the secret key at 62, the checksum at 62 + 64 = 126, so the whole blob is 158 bytes.
constexpr std::size_t kKeyIdOffset = kChecksumAlgorithmOffset + kAlgorithmSize + kSaltSize + 8 + 8;
constexpr std::size_t kSecretOffset = kKeyIdOffset + kKeyIdSize;
constexpr std::size_t kChecksumOffset = kSecretOffset + crypto_sign_SECRETKEYBYTES;
constexpr std::size_t kSecretKeyBlobSize = kChecksumOffset + kChecksumSize;

using Bytes = std::vector<unsigned char>;

bool SodiumReady() {
    // A function-local static runs sodium_init once, on the first call of any function that calls
    // this; a failed start is remembered and not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The lines of a key or signature file, without line ends; blank lines at the end dropped.
std::vector<std::string_view> Lines(std::string_view text) {
    // Splits on '\n' and drops one '\r' per line, so CRLF files parse the same. A text ending in
    // '\n' adds no empty last line, because the loop stops once the text is empty, and trailing
    // blank lines are popped; blank lines in the middle stay and change the count, which the
    // callers' exact count checks then refuse.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The bytes of a base64 line that must decode to exactly `size` bytes.
std::optional<Bytes> DecodeBase64(std::string_view line, std::size_t size) {
    // Leaves room for three bytes beyond the expected size; any decoded length other than size is
    // refused. No characters are ignored, so end must reach the line's last character, and
    // anything after valid base64 also fails.
    Bytes bytes(size + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != line.data() + line.size() || length != size)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
    // The encoded length includes the terminating NUL; strlen then trims the string to the
    // characters actually written.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The size test comes first, so a blob too short for the prefix at that offset is a mismatch
// rather than a read past its end.
bool StartsWith(const Bytes& bytes, std::string_view prefix, std::size_t offset = 0) {
    return bytes.size() >= offset + prefix.size() &&
           std::memcmp(bytes.data() + offset, prefix.data(), prefix.size()) == 0;
}

// crypto_generichash_BYTES_MAX is 64, so this is the unkeyed BLAKE2b-512 digest that both the
// signing and the verifying side hash the message to.
std::array<unsigned char, crypto_generichash_BYTES_MAX> Blake2b512(std::string_view message) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    return digest;
}

// BLAKE2b-256 of signature algorithm, key id and secret key: the secret key file's checksum.
std::array<unsigned char, kChecksumSize> SecretKeyChecksum(const MinisignSecretKey& key) {
    std::array<unsigned char, kChecksumSize> checksum{};
    crypto_generichash_state state;
    // The 32-byte output length is fixed at init and must equal the length passed to final.
    crypto_generichash_init(&state, nullptr, 0, checksum.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kKeyAlgorithm.data()),
                              kKeyAlgorithm.size());
    crypto_generichash_update(&state, key.keyId.data(), key.keyId.size());
    crypto_generichash_update(&state, key.key.data(), key.key.size());
    crypto_generichash_final(&state, checksum.data(), checksum.size());
    return checksum;
}

// The key id as minisign shows it in the public key's comment: a little-endian 64-bit number.
std::string KeyIdHex(const MinisignKeyId& keyId) {
    // Walks the id from its last byte to its first, so id bytes 01 02 03 04 05 06 07 08 print as
    // "0807060504030201".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) {
        hex += kDigits[*byte >> 4];
        hex += kDigits[*byte & 0xF];
    }
    return hex;
}

// Scans tab-separated fields for the first that starts with "timestamp:". Its whole rest must be
// decimal digits that fit in int64 and are not negative: "timestamp:1700\tfile:x" gives 1700,
// while "timestamp:17a" or "timestamp:-5" give nothing, and no later field is tried.
std::optional<std::int64_t> TimestampOf(std::string_view comment) {
    constexpr std::string_view kField = "timestamp:";
    while (true) {
        const std::size_t end = comment.find('\t');
        const std::string_view field = comment.substr(0, end);
        if (field.substr(0, kField.size()) == kField) {
            const std::string_view digits = field.substr(kField.size());
            std::int64_t value = 0;
            const auto [next, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (digits.empty() || error != std::errc() || next != digits.data() + digits.size() || value < 0)
                return std::nullopt;
            return value;
        }
        if (end == std::string_view::npos) return std::nullopt;
        comment.remove_prefix(end + 1);
    }
}

// What the global signature covers: the message's signature followed by the trusted comment.
Bytes SignatureAndComment(const unsigned char* signature, std::string_view trustedComment) {
    // The 64 signature bytes followed by the comment without its prefix. Signer and verifier build
    // these bytes the same way, so the comment must reach both byte for byte.
    Bytes bytes(kSignatureSize + trustedComment.size());
    std::memcpy(bytes.data(), signature, kSignatureSize);
    std::memcpy(bytes.data() + kSignatureSize, trustedComment.data(), trustedComment.size());
    return bytes;
}

MinisignVerification Refused(std::string error) {
    MinisignVerification result;
    result.error = std::move(error);
    return result;
}

// Stores the reason only when the caller asked for one.
bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text, std::string* why) {
    const auto lines = Lines(text);
    std::string_view keyLine;
    // One line is taken as the bare key; two lines need an untrusted comment first; any other
    // count is refused.
    if (lines.size() == 1) {
        keyLine = lines[0];
    } else if (lines.size() == 2 && lines[0].substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) {
        keyLine = lines[1];
    } else {
        Fail(why,
             "the public key is not one base64 line, with or without an untrusted comment line above it");
        return std::nullopt;
    }
    const auto blob = DecodeBase64(keyLine, kPublicKeyBlobSize);
    if (!blob) {
        Fail(why, "the public key is not valid base64 of the expected length");
        return std::nullopt;
    }
    if (!StartsWith(*blob, kKeyAlgorithm)) {
        Fail(why, "the public key is not an Ed25519 key");
        return std::nullopt;
    }
    MinisignPublicKey key;
    // Blob layout: algorithm tag (2), key id (8), Ed25519 public key (32).
    std::copy_n(blob->begin() + kAlgorithmSize, kKeyIdSize, key.keyId.begin());
    std::copy_n(blob->begin() + kAlgorithmSize + kKeyIdSize, key.key.size(), key.key.begin());
    return key;
}

std::optional<MinisignSecretKey> ParseMinisignSecretKey(std::string_view text, std::string* why) {
    if (!SodiumReady()) {
        Fail(why, "the secret key cannot be read: the cryptography library did not start");
        return std::nullopt;
    }
    const auto lines = Lines(text);
    // Unlike the public key, the secret key file must carry its comment line.
    if (lines.size() != 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
        Fail(why, "the secret key file is not an untrusted comment line followed by one base64 line");
        return std::nullopt;
    }
    const auto blob = DecodeBase64(lines[1], kSecretKeyBlobSize);
    if (!blob) {
        Fail(why, "the secret key is not valid base64 of the expected length");
        return std::nullopt;
    }
    if (!StartsWith(*blob, kKeyAlgorithm) ||
        !StartsWith(*blob, kChecksumAlgorithm, kChecksumAlgorithmOffset)) {
        Fail(why, "the secret key is not an Ed25519 key with a BLAKE2b checksum");
        return std::nullopt;
    }
    // Non-zero KDF algorithm bytes mean the secret is encrypted under a password, which this
    // parser does not derive a key from.
    if ((*blob)[kKdfOffset] != 0 || (*blob)[kKdfOffset + 1] != 0) {
        Fail(why,
             "the secret key is protected by a password; write it unencrypted (minisign -G -W, or "
             "minisign -C -s FILE and an empty password)");
        return std::nullopt;
    }
    MinisignSecretKey key;
    std::copy_n(blob->begin() + kKeyIdOffset, kKeyIdSize, key.keyId.begin());
    std::copy_n(blob->begin() + kSecretOffset, key.key.size(), key.key.begin());
    // minisign leaves the checksum of an unencrypted key at zero; any other value must match.
    const auto stored = blob->begin() + kChecksumOffset;
    const auto computed = SecretKeyChecksum(key);
    // The checksum is the blob's last field, so the range from stored to the end spans exactly its
    // 32 bytes.
    const bool unset = std::all_of(stored, blob->end(), [](unsigned char byte) { return byte == 0; });
    if (!unset && !std::equal(computed.begin(), computed.end(), stored)) {
        Fail(why, "the secret key is damaged: its checksum does not match");
        return std::nullopt;
    }
    // The key's second half is its public key; a damaged file would sign with a key nobody trusts.
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> rebuilt{};
    // crypto_sign_seed_keypair reads only the first 32 bytes of key.key as the seed, so comparing
    // all 64 rebuilt bytes checks the stored public half against that seed.
    crypto_sign_seed_keypair(publicKey.data(), rebuilt.data(), key.key.data());
    if (!std::equal(rebuilt.begin(), rebuilt.end(), key.key.begin())) {
        Fail(why, "the secret key is damaged: its two halves do not belong together");
        return std::nullopt;
    }
    return key;
}

MinisignVerification VerifyMinisign(std::string_view message, std::string_view signatureText,
                                    const std::vector<MinisignPublicKey>& trustedKeys) {
    if (!SodiumReady())
        return Refused("the signature cannot be checked: the cryptography library did not start");
    const auto lines = Lines(signatureText);
    // Exactly four lines, counted after trailing blank lines are dropped.
    if (lines.size() != 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix)
        return Refused(
            "the signature file is malformed: it needs an untrusted comment line, a signature line, "
            "a trusted comment line and a global signature line");
    // The signature line decodes to 74 bytes (tag, key id, signature); the global signature line
    // decodes to the bare 64 bytes.
    const auto signature = DecodeBase64(lines[1], kSignatureBlobSize);
    const auto globalSignature = DecodeBase64(lines[3], kSignatureSize);
    if (!signature || !globalSignature)
        return Refused(
            "the signature file is malformed: a signature line is not valid base64 of the expected "
            "length");
    // The legacy form signs the message itself: a short message could then pass as a signature
    // blob of another kind. Only the prehashed form (minisign's default since 0.10) is taken.
    if (StartsWith(*signature, kLegacyAlgorithm))
        return Refused(
            "it is a legacy signature of the whole file; only prehashed signatures are accepted (sign "
            "again with minisign 0.10 or later without -l, or with quorl-publish)");
    // Reached only when the tag is not the legacy one, so anything but "ED" is refused here.
    if (!StartsWith(*signature, kPrehashedAlgorithm))
        return Refused("the signature uses an algorithm other than Ed25519");

    // Matches the id in blob bytes 2 to 9 against each trusted key; when ids repeat, only the
    // first key with that id is tried.
    const auto key =
        std::find_if(trustedKeys.begin(), trustedKeys.end(), [&](const MinisignPublicKey& candidate) {
            return std::equal(candidate.keyId.begin(), candidate.keyId.end(),
                              signature->begin() + kAlgorithmSize);
        });
    if (key == trustedKeys.end()) return Refused("signed by an unknown key");

    const unsigned char* signatureBytes = signature->data() + kAlgorithmSize + kKeyIdSize;
    // The signature covers the 64-byte digest, not the message, so the message is hashed once here
    // whatever its size.
    const auto digest = Blake2b512(message);
    if (crypto_sign_verify_detached(signatureBytes, digest.data(), digest.size(), key->key.data()) != 0)
        return Refused("the signature does not match");

    // The comment is taken after its prefix exactly as it stands in the line; any change to it
    // fails the global signature below.
    const std::string_view trustedComment = lines[2].substr(kTrustedPrefix.size());
    const Bytes signedComment = SignatureAndComment(signatureBytes, trustedComment);
    if (crypto_sign_verify_detached(globalSignature->data(), signedComment.data(), signedComment.size(),
                                    key->key.data()) != 0)
        return Refused("the trusted comment does not match its signature");

    // The timestamp is read only from a comment whose signature has already been checked.
    const auto timestamp = TimestampOf(trustedComment);
    if (!timestamp) return Refused("no timestamp in the trusted comment");
    MinisignVerification result;
    result.valid = true;
    result.trustedComment = std::string(trustedComment);
    result.timestamp = *timestamp;
    return result;
}

std::string SignMinisign(std::string_view message, const MinisignSecretKey& key, std::int64_t timestamp,
                         std::string_view fileName) {
    SodiumReady();
    std::string name(fileName);
    // The byte is passed as unsigned char: bytes 0x00 to 0x1F and 0x7F become '_', bytes from 0x80
    // up stay, so UTF-8 names keep their text. A name "a\tb" becomes "a_b" and cannot add a field.
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '_');
    return SignMinisignWithComment(message, key,
                                   "timestamp:" + std::to_string(timestamp) + "\tfile:" + name + "\thashed");
}

std::string SignMinisignWithComment(std::string_view message, const MinisignSecretKey& key,
                                    std::string_view trustedComment) {
    SodiumReady();
    // The blob starts with the prehashed tag and the key id, then grows to 74 bytes so the
    // signature is written in place at offset 10.
    Bytes signature(kPrehashedAlgorithm.begin(), kPrehashedAlgorithm.end());
    signature.insert(signature.end(), key.keyId.begin(), key.keyId.end());
    signature.resize(kSignatureBlobSize);
    unsigned char* signatureBytes = signature.data() + kAlgorithmSize + kKeyIdSize;
    const auto digest = Blake2b512(message);
    // A null length pointer is accepted because an Ed25519 detached signature is always 64 bytes.
    crypto_sign_detached(signatureBytes, nullptr, digest.data(), digest.size(), key.key.data());

    // The same bytes VerifyMinisign rebuilds, so the global signature binds this signature to this
    // comment.
    const Bytes signedComment = SignatureAndComment(signatureBytes, trustedComment);
    std::array<unsigned char, kSignatureSize> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr, signedComment.data(), signedComment.size(),
                         key.key.data());

    // The four lines in the order VerifyMinisign requires, each base64 line padded in the original
    // variant.
    return std::string(kUntrustedPrefix) + "signature from minisign secret key\n" +
           EncodeBase64(signature.data(), signature.size()) + "\n" + std::string(kTrustedPrefix) +
           std::string(trustedComment) + "\n" + EncodeBase64(globalSignature.data(), globalSignature.size()) +
           "\n";
}

MinisignKeyPair GenerateMinisignKeyPair() {
    SodiumReady();
    MinisignKeyPair pair;
    // Fills the 64-byte secret key (seed followed by the public key) and the 32-byte public key;
    // the random 8-byte id is copied to both so the pair's ids match.
    crypto_sign_keypair(pair.publicKey.key.data(), pair.secretKey.key.data());
    randombytes_buf(pair.secretKey.keyId.data(), pair.secretKey.keyId.size());
    pair.publicKey.keyId = pair.secretKey.keyId;
    return pair;
}

std::string MinisignPublicKeyFileText(const MinisignPublicKey& key) {
    Bytes blob(kKeyAlgorithm.begin(), kKeyAlgorithm.end());
    blob.insert(blob.end(), key.keyId.begin(), key.keyId.end());
    blob.insert(blob.end(), key.key.begin(), key.key.end());
    // The comment shows the id in KeyIdHex's reversed order; the base64 line carries the 42-byte
    // blob.
    return std::string(kUntrustedPrefix) + "minisign public key " + KeyIdHex(key.keyId) + "\n" +
           EncodeBase64(blob.data(), blob.size()) + "\n";
}

std::string MinisignSecretKeyFileText(const MinisignSecretKey& key) {
    SodiumReady();
    // KDF algorithm, salt and limits stay zero: the key is not encrypted.
    Bytes blob(kSecretKeyBlobSize, 0);
    std::copy(kKeyAlgorithm.begin(), kKeyAlgorithm.end(), blob.begin());
    std::copy(kChecksumAlgorithm.begin(), kChecksumAlgorithm.end(), blob.begin() + kChecksumAlgorithmOffset);
    std::copy(key.keyId.begin(), key.keyId.end(), blob.begin() + kKeyIdOffset);
    std::copy(key.key.begin(), key.key.end(), blob.begin() + kSecretOffset);
    // The checksum covers the same fields ParseMinisignSecretKey hashes, so this text parses back
    // and passes both of that function's key checks.
    const auto checksum = SecretKeyChecksum(key);
    std::copy(checksum.begin(), checksum.end(), blob.begin() + kChecksumOffset);
    return std::string(kUntrustedPrefix) + "minisign secret key, not encrypted\n" +
           EncodeBase64(blob.data(), blob.size()) + "\n";
}

}  // namespace zavro::update
