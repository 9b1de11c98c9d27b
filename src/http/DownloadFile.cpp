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

FILE* OpenDownloadFile(const std::string& path, bool createNew) {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (createNew) flags |= O_EXCL;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if (!createNew && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

FILE* ReuseDownloadFile(int fd, uint64_t keepBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    const auto keep = static_cast<off_t>(keepBytes);
    if (::ftruncate(fd, keep) != 0 || ::lseek(fd, keep, SEEK_SET) != keep) return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    FILE* file = ::fdopen(own, "wb");
    if (!file) {
        const int error = errno;
        ::close(own);
        errno = error;
    }
    return file;
}

const char* OpenFailureText(int openErrno) {
    switch (openErrno) {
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
