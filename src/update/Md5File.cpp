/*
 * Computes a file's MD5 digest as upper-case hexadecimal through OpenSSL's EVP interface, reading
 * the file in 16 KiB chunks through one descriptor that a small holder closes on every exit.
 * Md5OfFile and Md5OfDownload share Md5Through and differ only in the extra open flag. ValidateMD5
 * takes the download variant's digest, compares it with the expected text ignoring case, and logs
 * either outcome.
 */
#include "update/Md5File.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "update/QuorlLog.h"

namespace {
constexpr size_t kReadChunk = 16384;

// Owns the descriptor and closes it when the holder leaves scope, skipping the negative value a
// failed open returns; copying is deleted so one descriptor is never closed twice.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};
// Deleter that lets unique_ptr free the digest context on each early return below.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// openFlags is OR-ed into the fixed flags; with O_NOFOLLOW the open fails on a final symbolic
// link, so the download variant yields nothing for a link.
std::optional<std::string> Md5Through(int openFlags, const std::string& path) {
    // Only a plain file: a FIFO or device at the name would block or stand for something else.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | openFlags));
    struct stat st {};
    // fstat runs on the open descriptor, so the plain-file test applies to exactly the file that
    // is then read.
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    unsigned char buffer[kReadChunk];
    for (;;) {
        // A return of 0 is end of file; EINTR retries the read, and any other error yields nothing
        // rather than a digest of part of the file.
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    std::string text;
    char hex[3];
    // Each byte becomes two digits, so MD5's 16 bytes give 32 characters; for example 0x0a is
    // written as "0A". hex holds two digits and the terminator.
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

}  // namespace

namespace zavro::update {

std::optional<std::string> Md5OfFile(const std::string& path) {
    return Md5Through(0, path);
}

std::optional<std::string> Md5OfDownload(const std::string& path) {
    return Md5Through(O_NOFOLLOW, path);
}

}  // namespace zavro::update

using namespace zavro::update;

bool ValidateMD5(const std::string& path, const std::string& expected) {
    // An unreadable file gives an empty digest, and the emptiness test keeps it from matching an
    // empty expected value.
    const std::string digest = Md5OfDownload(path).value_or(std::string());
    if (!digest.empty() && ::strcasecmp(digest.c_str(), expected.c_str()) == 0) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ValidateMD5", "Md5 of file validated.");
        return true;
    }
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "ValidateMD5",
             "Md5(%s) of file failed validation. Download will not be processed.", digest.c_str());
    return false;
}
