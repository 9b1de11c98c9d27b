#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"

namespace zavro::platform {

std::string InstanceLockPath(const std::string& name) {
    std::string file = name;
    for (char& c : file) {
        if (c == '\\' || c == '/') c = '_';
    }
    return RuntimeFolder() + "/zavro-" + file + ".lock";
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, uint32_t* error) {
    uint32_t ignored = 0;
    if (!error) error = &ignored;
    CreateFolderTree(RuntimeFolder());
    const std::string path = InstanceLockPath(name);
    // Close-on-exec: a child (the product installer, an elevated copy) must not inherit the guard.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = (errno == EWOULDBLOCK) ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    *error = ERROR_SUCCESS;
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, path));
}

InstanceLock::~InstanceLock() {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

}  // namespace zavro::platform
