/*
 * Puts files on the site without ever leaving a half-written file under a published name, and
 * clears out files no longer wanted. Each write goes to a hidden temporary file in the
 * destination's own folder, which is then renamed over the destination, so a reader sees either
 * the old file or the new one. Package files are hard-linked when the file system allows and
 * copied otherwise. RemoveFilesExcept deletes every file below a folder that is not in a keep set,
 * then the folders left empty.
 */
#include "SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zavro::publish {

namespace fs = std::filesystem;

namespace {

// Reads errno when called, so it must follow the failing system call with no other call in
// between.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool MakeParentFolders(const std::string& path, std::string& error) {
    std::error_code code;
    fs::create_directories(fs::path(path).parent_path(), code);
    if (code) error = "cannot create the folder of " + path + ": " + code.message();
    return !code;
}

// A fresh, empty file beside path; its name in temporary.
int CreateTemporaryBeside(const std::string& path, std::string& temporary, std::string& error) {
    const fs::path target(path);
    // The temporary sits in the destination's folder so that the later rename stays on one file
    // system; for site/a.xml it is site/.a.xml.tmp-XXXXXX, whose X's mkstemp replaces in place.
    temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) error = SystemError("cannot create a temporary file for", path);
    return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool RenameInto(const std::string& temporary, const std::string& path, std::string& error) {
    // rename replaces an existing destination in one step; on failure the temporary is removed so
    // no stray file remains.
    if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
    error = SystemError("cannot put in place", path);
    ::unlink(temporary.c_str());
    return false;
}

bool SameFile(const std::string& left, const std::string& right) {
    struct stat a {
    }, b{};
    // Compares device and inode, so a hard link to the same source already in place is left as it
    // is.
    return ::stat(left.c_str(), &a) == 0 && ::stat(right.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// A temporary hard link to source beside destination; false when the file system refuses.
bool LinkBeside(const std::string& source, const std::string& destination, std::string& temporary) {
    const fs::path target(destination);
    // Names carry the process id and an attempt number; only a name clash (EEXIST) leads to
    // another try, up to 100, while any other refusal, such as a link across file systems, lets
    // the caller copy instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".link-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                        .string();
        // A catalog may name a symbolic link: link what it points to.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool CopyBeside(const std::string& source, const std::string& destination, std::string& temporary,
                std::string& error) {
    const int fd = CreateTemporaryBeside(destination, temporary, error);
    if (fd < 0) return false;
    ::close(fd);
    std::error_code code;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, code);
    if (code) {
        error = "cannot copy " + source + " to " + destination + ": " + code.message();
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    if (!MakeParentFolders(path, error)) return false;
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary, error);
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner only, so the mode is widened to 0644 for the
    // web server; fsync makes the contents durable before the rename exposes them.
    bool written = WriteAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (!written) error = SystemError("cannot write", temporary);
    if (::close(fd) != 0 && written) {
        written = false;
        error = SystemError("cannot write", temporary);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    return RenameInto(temporary, path, error);
}

bool PlaceFileAtomically(const std::string& source, const std::string& destination, std::string& error) {
    if (!MakeParentFolders(destination, error)) return false;
    if (SameFile(source, destination)) return true;
    std::string temporary;
    // A hard link means the site file shares its contents with the source file in the packages
    // folder.
    if (!LinkBeside(source, destination, temporary) && !CopyBeside(source, destination, temporary, error))
        return false;
    return RenameInto(temporary, destination, error);
}

bool RemoveFilesExcept(const std::string& folder, const std::set<std::string>& keep,
                       std::vector<std::string>& removed, std::string& error) {
    std::error_code code;
    if (!fs::exists(folder, code)) return true;
    std::vector<fs::path> files, folders;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        // A symbolic link to a folder is listed as a file, so the link itself is removed, not what
        // it points to.
        const bool isFolder = it->is_directory(code) && !it->is_symlink(code);
        (isFolder ? folders : files).push_back(it->path());
    }
    if (code) {
        error = "cannot list " + folder + ": " + code.message();
        return false;
    }
    std::set<std::string> kept;
    // Both sides are normalized lexically, so "site//packages/x" in keep matches "site/packages/x"
    // from the listing.
    for (const std::string& path : keep) kept.insert(fs::path(path).lexically_normal().string());
    for (const fs::path& file : files) {
        if (kept.count(file.lexically_normal().string())) continue;
        if (!fs::remove(file, code)) {
            error = "cannot remove " + file.string() + ": " + code.message();
            return false;
        }
        removed.push_back(file.string());
    }
    // Deepest first, so a folder emptied by removing its sub-folders goes too.
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    for (const fs::path& sub : folders) {
        // Errors are ignored here: a folder that cannot be removed only stays behind.
        if (fs::is_empty(sub, code)) fs::remove(sub, code);
    }
    return true;
}

}  // namespace zavro::publish
