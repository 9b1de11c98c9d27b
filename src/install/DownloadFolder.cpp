/*
 * Works out where downloads go and makes that folder fit to receive them. GetDownloadFolder
 * appends /Downloads to the expanded %TEMP%, or to the platform's temporary folder when TEMP stays
 * unexpanded. PrepareDownloadFolder creates missing parents through the recursive EnsureDirectory
 * and creates the folder itself with mode 0700. It then judges the folder through one descriptor
 * opened without following links: the folder must be a directory owned by the effective user, it
 * loses group and other write access, and its path must pass IsTrustedPath.
 */
#include "install/DownloadFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "log/ClientLog.h"
#include "platform/EnvironmentStrings.h"
#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/TrustedPath.h"

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr uint32_t kMaxPathChars = 260;

}  // namespace

bool ResolveEnvironmentAbrev(const std::string& source, std::string& out) {
    constexpr const char* kContext = "CInstallSteps::ResolveEnvironmentAbrev";
    out.clear();
    // The whole source is upper-cased before expansion, not only the names inside %...%, and the
    // expansion of that upper-cased text is what goes into out.
    std::string upper = source;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string expanded;
    const uint32_t needed = zavro::platform::ExpandEnvironmentStrings(upper, expanded, kMaxPathChars);
    // Zero means the expansion itself failed, and a need above 260 characters fails too; the
    // number logged in that second case is the 260-character limit.
    if (needed == 0) {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, kContext,
                       "Failed to expand environment strings <%s>", source.c_str());
        return false;
    }
    if (needed > kMaxPathChars) {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, kContext,
                       "Source string <%s> is too big when expanded <%d>", source.c_str(),
                       static_cast<int>(kMaxPathChars));
        return false;
    }
    out = expanded;
    ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_VERBOSE, kSystem, kContext,
                   "Source string <%s> expanded to <%s>", upper.c_str(), out.c_str());
    return true;
}

std::string GetDownloadFolder() {
    std::string temp;
    const bool resolved = ResolveEnvironmentAbrev("%TEMP%", temp);
    if (resolved && temp == "%TEMP%") {
        // TEMP is not set everywhere here; the platform's temporary folder is the same place.
        temp = zavro::platform::KnownFolderPath(zavro::platform::KnownFolder::Temp).value_or("");
    }
    // An empty temp, from a failed expansion or from a platform with no known temporary folder,
    // turns the result into "/Downloads".
    return temp + "/Downloads";
}

bool EnsureDirectory(std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    struct stat info {};
    // An existing entry ends the recursion: a directory succeeds, and anything else fails with
    // ERROR_FILE_EXISTS.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        zavro::platform::SetLastError(zavro::platform::ERROR_FILE_EXISTS);
        return false;
    }
    const size_t slash = path.rfind('/');
    // Parents are made from the top down. For /a/b/c with only /a present, the calls recurse to
    // /a, then create /a/b and then /a/b/c. A path with no slash, or only a leading one, has no
    // parent to make.
    if (slash != std::string::npos && slash > 0 && !EnsureDirectory(path.substr(0, slash))) return false;
    if (zavro::platform::CreateFolderWithMode(path, zavro::platform::kSharedFolderMode)) return true;
    zavro::platform::SetLastError(zavro::platform::ErrorFromErrno(errno));
    return false;
}

bool PrepareDownloadFolder(std::string folder, std::string& why) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes were trimmed, keeping a lone "/", so an empty or relative path is refused
    // before anything is created.
    if (folder.empty() || folder.front() != '/') {
        why = "the download folder \"" + folder + "\" is not an absolute path";
        return false;
    }
    const size_t slash = folder.rfind('/');
    // For a folder directly under the root, slash is 0 and no parent is ensured.
    if (slash > 0 && !EnsureDirectory(folder.substr(0, slash))) {
        why = "the folder " + folder.substr(0, slash) + " cannot be made";
        return false;
    }
    // An existing entry (EEXIST) is accepted here whatever it is; the descriptor checks below
    // decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = folder + " cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    // Looked at through one descriptor, never through a link.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // ELOOP comes from O_NOFOLLOW meeting a symbolic link, and ENOTDIR from O_DIRECTORY meeting
    // something that is not a directory.
    if (fd < 0) {
        const int error = errno;
        why = error == ELOOP || error == ENOTDIR
                  ? folder + " is a link or not a folder"
                  : folder + " cannot be opened (" + std::strerror(error) + ")";
        return false;
    }
    struct stat st {};
    // Set only when fstat succeeds and the owner is the effective user; the permission step below
    // can still clear it.
    bool ours = false;
    if (::fstat(fd, &st) != 0) {
        why = folder + " cannot be examined";
    } else if (st.st_uid != ::geteuid()) {
        why = folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    } else {
        ours = true;
    }
    // Masking with 0700 also drops the group and other read and search bits, leaving only the
    // owner's.
    if (ours && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) {
        why = folder + " can be written by other users and cannot be closed to them";
        ours = false;
    }
    ::close(fd);
    // The descriptor is closed before the path check, and IsTrustedPath runs only for a folder
    // that passed every check above; it may fill why itself.
    return ours && zavro::platform::IsTrustedPath(folder, &why);
}
