/*
 * Writes extracted entries below one root folder descriptor, and Open must succeed first. Parent
 * splits each path into its folder and last part. FolderFd opens that folder one part at a time
 * with openat, making missing parts and caching each descriptor in m_folders under its relative
 * path. Files, folders and links are then made relative to that descriptor. The destructor closes
 * the cached descriptors and the root, while a descriptor from CreateFile is the caller's to close
 * through FinishFile.
 */
#include "update/ExtractionFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileModes.h"

namespace zavro::update {

using platform::kSharedFolderMode;
using platform::SetExactMode;

namespace {

// With O_NOFOLLOW and O_DIRECTORY, a link at a folder's name fails with ELOOP and a file fails
// with ENOTDIR; neither is followed or used as a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Why(const std::string& what, const std::string& path) {
    // errno is read before the string building below, which may change it.
    const int code = errno;
    if (code == ELOOP || code == ENOTDIR) return what + " " + path + ": a link or a file stands in the way";
    return what + " " + path + ": " + std::strerror(code);
}

// Removes what stands at name unless it is a folder; a folder is never replaced.
bool ClearForNew(int parentFd, const std::string& name) {
    struct stat st {};
    // A missing name counts as already clear and returns true with nothing removed; any other stat
    // failure returns false.
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        // Set so that Why reports the folder that stands in the way.
        errno = EISDIR;
        return false;
    }
    return ::unlinkat(parentFd, name.c_str(), 0) == 0;
}

}  // namespace

// Descriptors handed out by CreateFile are not in m_folders and are not closed here.
ExtractionFolder::~ExtractionFolder() {
    for (const auto& [path, fd] : m_folders) ::close(fd);
    if (m_root >= 0) ::close(m_root);
}

bool ExtractionFolder::Open(const std::string& folder, std::string& error) {
    // The root itself is opened without O_NOFOLLOW; only the parts below it are refused when they
    // are links.
    m_root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0) error = Why("cannot open the folder", folder);
    return m_root >= 0;
}

int ExtractionFolder::FolderFd(const std::string& relativeFolder, std::string& error) {
    // Before a successful Open this returns -1, so every path fails.
    if (relativeFolder.empty()) return m_root;
    if (auto known = m_folders.find(relativeFolder); known != m_folders.end()) return known->second;
    // Recursion example: for "a/b/c", FolderFd("a/b") calls FolderFd("a"), which calls
    // FolderFd("") for the root. Then "a", "b" and "c" are opened in turn, each inside its parent,
    // and each is cached.
    const size_t slash = relativeFolder.rfind('/');
    const int parent =
        FolderFd(slash == std::string::npos ? std::string() : relativeFolder.substr(0, slash), error);
    if (parent < 0) return -1;
    const std::string name = slash == std::string::npos ? relativeFolder : relativeFolder.substr(slash + 1);
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    // Only a missing name leads to making the folder; any other open error is reported further
    // down.
    if (fd < 0 && errno == ENOENT) {
        const bool made = ::mkdirat(parent, name.c_str(), kSharedFolderMode) == 0;
        // EEXIST means something appeared at the name between the open and mkdirat. The folder is
        // then reopened, and its mode is left alone because made is false.
        if (!made && errno != EEXIST) {
            error = Why("cannot make the folder", relativeFolder);
            return -1;
        }
        fd = ::openat(parent, name.c_str(), kFolderFlags);
        // The library runs under its caller's umask: a folder it made gets its mode in full.
        if (fd >= 0 && made && !SetExactMode(fd, kSharedFolderMode)) {
            ::close(fd);
            error = Why("cannot set the mode of the folder", relativeFolder);
            return -1;
        }
    }
    if (fd < 0) {
        error = Why("cannot open the folder", relativeFolder);
        return -1;
    }
    // Kept for the object's whole life, so later entries in the same folder reuse the descriptor;
    // the destructor closes it.
    m_folders.emplace(relativeFolder, fd);
    return fd;
}

bool ExtractionFolder::Parent(const std::string& relativePath, int& parentFd, std::string& name,
                              std::string& error) {
    const size_t slash = relativePath.rfind('/');
    parentFd = FolderFd(slash == std::string::npos ? std::string() : relativePath.substr(0, slash), error);
    // For example, "a/b/f.txt" gives the descriptor of "a/b" and the name "f.txt", while "f.txt"
    // alone gives the root.
    name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    return parentFd >= 0;
}

bool ExtractionFolder::MakeFolder(const std::string& relativePath, std::string& error) {
    return FolderFd(relativePath, error) >= 0;
}

int ExtractionFolder::CreateFile(const std::string& relativePath, mode_t mode, std::string& error) {
    int parent;
    std::string name;
    if (!Parent(relativePath, parent, name, error)) return -1;
    // Always a new file: whatever had the name (a file, perhaps a hard link to one outside,
    // or a link) is replaced, never written through.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), kFlags, mode);
    // On EEXIST the name is cleared and the open is retried once. A folder at the name makes
    // ClearForNew fail with EISDIR, which Why then reports.
    if (fd < 0 && errno == EEXIST && ClearForNew(parent, name))
        fd = ::openat(parent, name.c_str(), kFlags, mode);
    if (fd < 0) {
        error = Why("cannot write", relativePath);
        return -1;
    }
    return fd;
}

bool ExtractionFolder::FinishFile(int fd, time_t modified, std::string& error) {
    // The first entry is the access time, kept as it is by UTIME_OMIT. The second sets the
    // modification time to modified seconds with zero nanoseconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    ::futimens(fd, times);  // the time is a nicety; a file system without it still holds the data
    // A close error, such as a deferred write error, fails the file.
    if (::close(fd) != 0) {
        error = std::string("cannot finish a file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool ExtractionFolder::MakeSymlink(const std::string& relativePath, const std::string& target,
                                   std::string& error) {
    int parent;
    std::string name;
    if (!Parent(relativePath, parent, name, error)) return false;
    // Any file or link of that name is removed first, so the new link replaces it; the target is
    // written as given.
    if (!ClearForNew(parent, name) || ::symlinkat(target.c_str(), parent, name.c_str()) != 0) {
        error = Why("cannot make the link", relativePath);
        return false;
    }
    return true;
}

bool ExtractionFolder::MakeHardLink(const std::string& relativePath, const std::string& existing,
                                    std::string& error) {
    int parent, existingParent;
    std::string name, existingName;
    // The existing path is resolved through Parent as well, so it is looked up relative to the
    // root like the new name.
    if (!Parent(relativePath, parent, name, error) ||
        !Parent(existing, existingParent, existingName, error)) {
        return false;
    }
    if (!ClearForNew(parent, name) ||
        ::linkat(existingParent, existingName.c_str(), parent, name.c_str(), 0) != 0) {
        error = Why("cannot make the link", relativePath);
        return false;
    }
    return true;
}

void ExtractionFolder::RemoveFile(const std::string& relativePath) {
    int parent;
    std::string name, ignored;
    // Failures are ignored here, since this cleanup runs after an error that has already been
    // reported.
    if (Parent(relativePath, parent, name, ignored)) ::unlinkat(parent, name.c_str(), 0);
}

}  // namespace zavro::update
