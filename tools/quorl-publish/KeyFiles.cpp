/*
 * Creates a minisign key pair as two new files and reads a secret key file back for signing.
 * RunKeygen refuses when either path exists, then writes the secret key before the public key
 * through WriteNewFile, which creates each file exclusively and deletes it again if writing fails.
 * A failed public key also removes the secret key, so no half pair is left.
 */
#include "KeyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zavro::publish {

namespace {

// Creates path with the text; fails rather than replace or follow anything already there.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode, std::string& error) {
    // O_EXCL with O_NOFOLLOW makes the call fail on any existing entry, a symbolic link included,
    // so a file that appeared after the earlier check is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode asked for, whatever the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    std::string_view rest = text;
    while (ok && !rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without making
        // progress.
        ok = written > 0;
        if (ok) rest.remove_prefix(static_cast<size_t>(written));
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

int RunKeygen(const std::string& secretKeyPath, const std::string& publicKeyPath) {
    for (const std::string& path : {secretKeyPath, publicKeyPath}) {
        struct stat status {};
        // lstat rather than stat, so a dangling symbolic link also counts as existing; checking
        // both paths before writing means neither file is written when either exists.
        if (::lstat(path.c_str(), &status) == 0) {
            std::fprintf(stderr, "quorl-publish: %s already exists; it is not replaced\n", path.c_str());
            return 1;
        }
    }
    const zavro::update::MinisignKeyPair pair = zavro::update::GenerateMinisignKeyPair();
    std::string error;
    if (!WriteNewFile(secretKeyPath, zavro::update::MinisignSecretKeyFileText(pair.secretKey), 0600, error)) {
        std::fprintf(stderr, "quorl-publish: %s\n", error.c_str());
        return 1;
    }
    if (!WriteNewFile(publicKeyPath, zavro::update::MinisignPublicKeyFileText(pair.publicKey), 0644, error)) {
        ::unlink(secretKeyPath.c_str());
        std::fprintf(stderr, "quorl-publish: %s\n", error.c_str());
        return 1;
    }
    std::printf("secret key %s (keep it secret: it is not encrypted)\npublic key %s\n", secretKeyPath.c_str(),
                publicKeyPath.c_str());
    return 0;
}

std::optional<zavro::update::MinisignSecretKey> ReadSigningKey(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Streaming an empty file inserts no characters and sets the fail bit, so an empty key file is
    // reported as unreadable.
    if (!file || !(text << file.rdbuf())) {
        error = "cannot read the secret key " + path;
        return std::nullopt;
    }
    std::string why;
    auto key = zavro::update::ParseMinisignSecretKey(text.str(), &why);
    if (!key) error = "cannot sign with " + path + ": " + why;
    return key;
}

}  // namespace zavro::publish
