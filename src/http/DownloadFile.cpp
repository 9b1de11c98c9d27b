/*
 * Opens, trims, writes and measures the file a download lands in, using plain POSIX calls on
 * descriptors. Both openers refuse a symbolic link at the last path step through O_NOFOLLOW.
 * KeepDownloadPrefix prepares a descriptor the caller keeps open for a continued body.
 * WriteDownloadBytes loops until the file has taken every byte. OpenFailureText turns the errno
 * these calls leave behind into words.
 */
#include "http/DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zavro::http {

int CreateDownloadFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int OpenDownloadFile(const std::string& path, bool createNew) {
    // O_NONBLOCK keeps open from blocking on a FIFO or device before fstat can reject it; on a
    // regular file it changes nothing.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (createNew) flags |= O_EXCL;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (!createNew && ::ftruncate(fd, 0) != 0) {
        error = errno;
    }
    if (error == 0) return fd;
    ::close(fd);
    // close may overwrite errno, so the saved cause is put back after it.
    errno = error;
    return -1;
}

KeptPrefix KeepDownloadPrefix(int fd, uint64_t keepBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return KeptPrefix::Failed;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return KeptPrefix::Failed;
    }
    if (static_cast<uint64_t>(st.st_size) < keepBytes) return KeptPrefix::Shorter;
    const auto keep = static_cast<off_t>(keepBytes);
    if (::ftruncate(fd, keep) != 0 || ::lseek(fd, keep, SEEK_SET) != keep) return KeptPrefix::Failed;
    return KeptPrefix::Kept;
}

bool WriteDownloadBytes(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A regular file takes at least one byte or says why not; never loop on nothing.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

int64_t DownloadFileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

const char* OpenFailureText(int openErrno) {
    switch (openErrno) {
        // This is what open reports when O_NOFOLLOW meets a symbolic link as the last part of the
        // path.
        case ELOOP:
            return "it is a symbolic link, which a download never follows";
        case EEXIST:
            return "a file of that name appeared in the meantime";
        case EINVAL:
            return "it is not a regular file";
        default:
            return std::strerror(openErrno);
    }
}

}  // namespace zavro::http
