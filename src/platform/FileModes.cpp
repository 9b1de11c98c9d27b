/*
 * Creates folders and files and then sets their permission bits through an open descriptor, so the
 * umask does not decide the result. CreateFolderTree builds on CreateFolderWithMode, and both it
 * and OpenFileForWriting finish with SetExactMode.
 */
#include "platform/FileModes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace zavro::platform {

bool SetExactMode(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    // Masking with 07777 drops the file-type bits; when the bits already match no fchmod is made,
    // so this succeeds even where the caller could not change them.
    if ((st.st_mode & 07777) == mode) return true;
    return ::fchmod(fd, mode) == 0;
}

bool CreateFolderWithMode(const std::string& path, mode_t mode) {
    // mkdir gives at most mode (the umask only takes bits away), so the folder is never more open
    // than asked for, not even for a moment.
    if (::mkdir(path.c_str(), mode) != 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool set = SetExactMode(fd, mode);
    // Kept across close so the caller reads SetExactMode's errno, not close's.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return set;
}

std::FILE* OpenFileForWriting(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return nullptr;
    std::FILE* file = SetExactMode(fd, mode) ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int savedErrno = errno;
        ::close(fd);
        errno = savedErrno;
    }
    return file;
}

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CreateFolderTree(const std::string& path, mode_t mode) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Starts at index 1 so an absolute path yields no empty prefix: "/a/b/c" tries "/a" and
    // "/a/b", then the full path below.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (!CreateFolderWithMode(prefix, mode) && errno != EEXIST) break;
    }
    if (!CreateFolderWithMode(path, mode) && errno != EEXIST) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    // EEXIST is accepted above for anything at the name, a plain file included, so this confirms a
    // folder is there.
    if (!IsFolder(path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace zavro::platform
