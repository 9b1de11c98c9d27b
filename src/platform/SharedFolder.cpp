/*
 * Checks and prepares folders for a process that must not be misled by entries other accounts
 * made. It tells whether others can write in a folder, makes a folder for root and then confirms
 * its owner and mode, and creates files only fresh, never through a link.
 */
#include "platform/SharedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileModes.h"
#include "platform/KnownFolders.h"

namespace zavro::platform {

namespace {

// Stores the reason when the caller asked for one and gives the -1 that CreateFreshFile returns.
int Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return -1;
}

}  // namespace

bool OthersCanWriteIn(const std::string& folder) {
    struct stat st {};
    // A path that cannot be examined or is not a folder counts as open to others.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    // An owner other than root or this user can change the folder's mode, whatever its bits say
    // now.
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool MakeRootOnlyFolder(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    // Results of creating the parents and of mkdir go unchecked; the lstat below decides, so an
    // existing folder passes only with root as owner and no group or other write bit, and a link
    // never passes.
    if (slash != std::string::npos && slash > 0) CreateFolderTree(folder.substr(0, slash), kSharedFolderMode);
    ::mkdir(folder.c_str(), 0755);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int CreateFreshFile(const std::string& path, unsigned mode, std::string* why) {
    struct stat st {};
    // lstat sees a link at the name as a link, so it is refused instead of followed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail(why, path + " is not a plain file");
        if (st.st_uid != ::geteuid()) return Fail(why, path + " belongs to another account");
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Fail(why, path + " cannot be replaced (" + std::strerror(errno) + ")");
    }
    // Whatever appeared at the name since is left alone: only a file made here is opened.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return Fail(why, path + " cannot be created (" + std::strerror(errno) + ")");
    // Exactly the mode asked for, whatever the umask.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(why, path + " cannot be given its mode (" + std::strerror(error) + ")");
    }
    return fd;
}

}  // namespace zavro::platform
