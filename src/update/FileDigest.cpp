/*
 * Computes a file's MD5 or SHA-256 with OpenSSL's EVP interface. DigestOfFile opens the file,
 * checks that it is a plain file and feeds it in 16 KiB chunks into one context. DigestText then
 * turns the digest bytes into upper-case hexadecimal. Descriptor and the unique_ptr with
 * DigestContextFree release the descriptor and the context on every return.
 */
#include "update/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {
constexpr size_t kReadChunk = 16384;

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::optional<std::string> DigestOfFile(const EVP_MD* type, const std::string& path) {
    // Only a plain file: a FIFO or device at the name would block or stand for something else.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1) return std::nullopt;
    unsigned char buffer[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A read cut short by a signal is retried; any other read error gives nothing.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // Only the n bytes actually read are fed to the digest, so a short last chunk counts
        // exactly.
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    // EVP_MAX_MD_SIZE fits either digest. The length comes back as 16 for MD5 or 32 for SHA-256,
    // which gives 32 or 64 hex characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return zavro::update::DigestText(digest, length);
}

}  // namespace

namespace zavro::update {

std::optional<std::string> Md5OfFile(const std::string& path) {
    return DigestOfFile(EVP_md5(), path);
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
    return DigestOfFile(EVP_sha256(), path);
}

std::string DigestText(const unsigned char* digest, size_t length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        // High nibble first, so the byte 0x3C becomes "3C".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

}  // namespace zavro::update
