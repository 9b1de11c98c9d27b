#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/SharedFolder.h"
#include "platform/UserFileIdentity.h"

namespace zavro::platform {

namespace {

constexpr const char* kGlobalPrefix = "Global\\";

bool IsGlobalName(const std::string& name) {
    return name.rfind(kGlobalPrefix, 0) == 0;
}

// Root's own folder for locks, where no user can plant or hold a file: /run/zavro, R/run/zavro in
// the sandbox.
std::string RootLockFolder() {
    return SandboxRoot() + "/run/zavro";
}

// A lock of the whole machine: a root process keeps it in its own folder; anyone else in their
// session's folder.
std::string MachineLockFolder() {
    if (const std::string root = SandboxRoot(); !root.empty()) return root + "/run";
    return ::geteuid() == 0 ? RootLockFolder() : RuntimeFolder();
}

// A lock of the session: in the session's folder. Without a session (cron, a script) that is the
// shared temporary folder, where another account could take the name first and hold it; root
// working for itself keeps its lock in its own folder instead.
std::string SessionLockFolder() {
    const std::string folder = RuntimeFolder();
    if (::geteuid() != 0 || InvokingUser()) return folder;
    // Made first, so that every run judges the same folder.
    CreateFolderTree(folder, kSharedFolderMode);
    return OthersCanWriteIn(folder) ? RootLockFolder() : folder;
}

// Makes the lock file's folder when missing (opening the file tells what went wrong); root's own
// must be root's alone.
bool PrepareLockFolder(const std::string& folder) {
    if (folder == RootLockFolder()) return MakeRootOnlyFolder(folder);
    CreateFolderTree(folder, kSharedFolderMode);
    return true;
}

// Opens (or creates) the lock file itself: never through a link, never anything but a plain file,
// and only one of owner's. In a shared folder a file of another account at that name is no sign of
// another instance of ours: whoever made it can hold its lock for ever.
int OpenLockFile(const std::string& path, uid_t owner, uint32_t& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // A link at the name is as foreign as another account's file.
        error = errno == ELOOP ? ERROR_FILE_EXISTS : ErrorFromErrno(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner) {
        ::close(fd);
        error = ERROR_FILE_EXISTS;
        return -1;
    }
    return fd;
}

}  // namespace

std::string InstanceLockPath(const std::string& name) {
    std::string file = name;
    for (char& c : file) {
        if (c == '\\' || c == '/') c = '_';
    }
    return (IsGlobalName(name) ? MachineLockFolder() : SessionLockFolder()) + "/zavro-" + file + ".lock";
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, uint32_t* error) {
    uint32_t ignored = 0;
    if (!error) error = &ignored;
    // A session's lock lies in the user's runtime folder: an elevated copy takes it as that user,
    // so that the user's later runs can take it too.
    const std::optional<UserAccount> account = IsGlobalName(name) ? std::nullopt : InvokingUser();
    const UserFileIdentity identity(account);
    if (!identity) {
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    const std::string path = InstanceLockPath(name);
    if (!PrepareLockFolder(path.substr(0, path.find_last_of('/')))) {
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Close-on-exec: a child (the product installer, an elevated copy) must not inherit the guard.
    const int fd = OpenLockFile(path, account ? account->uid : ::geteuid(), *error);
    if (fd < 0) return nullptr;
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
