/*
 * Checks the installation folder the welcome page proposes, asking the system through a
 * FolderSystem of replaceable functions. RealFolderSystem answers from the real machine,
 * AppendInstallSubfolder adds the product's own folder, CheckLocation makes the path absolute and
 * refuses unsuitable places, and CommitFolder checks free space and creates the folder. Results
 * are system error codes, which FileErrorMessageId maps to message ids. Paths are compared after
 * cleaning, so "/opt//a/../b/" and "/opt/b" are the same folder.
 */
#include "wizard/InstallFolder.h"

#include <QDir>
#include <QString>
#include <filesystem>

#include "platform/DiskSpace.h"
#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "strings/StringIds.h"

namespace zavro::wizard {

namespace {

using namespace zavro::platform;

constexpr uint32_t ERROR_INVALID_ACCESS = 12;
constexpr uint32_t ERROR_INVALID_DRIVE = 15;
constexpr uint32_t ERROR_CURRENT_DIRECTORY = 16;
constexpr uint32_t ERROR_NOT_SAME_DEVICE = 17;
constexpr uint32_t ERROR_NO_MORE_FILES = 18;
constexpr uint32_t ERROR_WRITE_PROTECT = 19;
constexpr uint32_t ERROR_BAD_UNIT = 20;
constexpr uint32_t ERROR_NOT_READY = 21;
constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39;
constexpr uint32_t ERROR_CANNOT_MAKE = 82;
constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
constexpr uint32_t ERROR_SEEK_ON_DEVICE = 132;
constexpr uint32_t ERROR_DIR_NOT_ROOT = 144;
constexpr uint32_t ERROR_DIRECTORY = 267;

// QDir::cleanPath collapses repeated separators and "." and ".." parts and drops a trailing
// separator.
std::string Clean(const std::string& path) {
    return QDir::cleanPath(QString::fromStdString(path)).toStdString();
}

}  // namespace

FolderSystem RealFolderSystem() {
    FolderSystem system;
    system.currentFolder = [] { return QDir::currentPath().toStdString(); };
    system.driveType = [](const std::string& path) { return DriveType(path); };
    // The three folders are resolved afresh on each call. A failed lookup yields an empty path
    // together with the error read right after it, which CheckLocation then reports.
    system.protectedFolders = [] {
        std::vector<std::pair<std::string, uint32_t>> folders;
        for (KnownFolder folder :
             {KnownFolder::ProgramFiles, KnownFolder::Windows, KnownFolder::CommonAppData}) {
            const std::optional<std::string> path = KnownFolderPath(folder);
            folders.emplace_back(path.value_or(std::string()), path ? 0 : GetLastError());
        }
        return folders;
    };
    system.freeBytes = [](const std::string& path) { return FreeBytesAvailable(path); };
    system.createFolder = [](const std::string& path) {
        return CreateFolderTree(path, zavro::platform::kSharedFolderMode);
    };
    return system;
}

FolderCheck AppendInstallSubfolder(const std::string& chosen, const std::string& subfolder) {
    // The limit counts two characters beyond the two texts, measured before any cleaning: a
    // 200-character choice accepts a subfolder of up to 58 characters, and 59 gives the error.
    if (chosen.size() + subfolder.size() + 2 > kMaxFolderLength) return {ERROR_FILENAME_EXCED_RANGE, {}};
    std::string relative = subfolder;
    // Backslashes become separators, so "Ostrel Software\ZAVRO" turns into two nested folders.
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return {0, Clean(chosen + "/" + relative)};
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    const std::string base = Clean(folder);
    const std::string candidate = Clean(path);
    // This case is needed because the component test below would look for '/' right after the
    // one-character base, and in "/usr" that character is 'u'.
    if (base == "/") return true;
    // Compares whole components only: "/opt/abc" is not inside "/opt/ab", "/opt/ab/c" is, and a
    // folder counts as inside itself.
    return candidate == base ||
           (candidate.size() > base.size() && candidate.compare(0, base.size(), base) == 0 &&
            candidate[base.size()] == '/');
}

FolderCheck CheckLocation(const std::string& path, const FolderSystem& system) {
    if (path.empty()) return {ERROR_INVALID_PARAMETER, {}};
    std::string absolute = path;
    if (absolute.front() != '/') {
        const std::string current = system.currentFolder();
        if (current.empty()) return {ERROR_BAD_PATHNAME, {}};
        // Example: "ZAVRO" with working folder "/home/u" becomes "/home/u/ZAVRO".
        absolute = current + "/" + absolute;
    }
    absolute = Clean(absolute);
    if (absolute == "/") return {ERROR_BAD_PATHNAME, {}};
    if (system.driveType(absolute) != DRIVE_FIXED) return {ERROR_BAD_PATHNAME, {}};
    for (const auto& [folder, error] : system.protectedFolders()) {
        // An unresolved protected folder ends the check before later folders are tried. It reports
        // its own error, or ERROR_PATH_NOT_FOUND when none was recorded.
        if (folder.empty()) return {error ? error : ERROR_PATH_NOT_FOUND, {}};
        if (IsInsideFolder(absolute, folder)) return {ERROR_BAD_PATHNAME, {}};
    }
    return {0, absolute};
}

FolderCommit CommitFolder(const std::string& folder, const FolderSystem& system) {
    const std::optional<uint64_t> free = system.freeBytes(folder);
    // Free space is checked first; when it cannot be asked, the result is Unknown with no error
    // code.
    if (!free) return {CommitResult::Unknown, 0};
    if (*free < kMinimumFreeBytes) return {CommitResult::Refused, ERROR_DISK_FULL};
    if (folder.empty() || folder.size() > kMaxFolderLength)
        return {CommitResult::Refused, ERROR_FILENAME_EXCED_RANGE};
    if (!system.createFolder(folder)) return {CommitResult::Refused, ERROR_CANNOT_MAKE};
    return {CommitResult::Committed, 0};
}

// Any code without a case here, 0 included, gives the generic message.
uint32_t FileErrorMessageId(uint32_t error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_NO_MORE_FILES:
            return IDS_FILE_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return IDS_FILE_BAD_PATH;
        case ERROR_TOO_MANY_OPEN_FILES:
            return IDS_FILE_TOO_MANY_OPEN;
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_ACCESS:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:
        case ERROR_CANNOT_MAKE:
        case ERROR_ALREADY_EXISTS:
            return IDS_FILE_ACCESS_DENIED;
        case ERROR_INVALID_HANDLE:
            return IDS_FILE_INVALID;
        case ERROR_CURRENT_DIRECTORY:
            return IDS_FILE_REMOVE_CURRENT;
        case ERROR_DIR_NOT_ROOT:
            return IDS_FILE_DIRECTORY_FULL;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return IDS_FILE_BAD_SEEK;
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
            return IDS_FILE_HARD_IO;
        case ERROR_SHARING_VIOLATION:
            return IDS_FILE_SHARING;
        case ERROR_LOCK_VIOLATION:
            return IDS_FILE_LOCKING;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return IDS_FILE_DISK_FULL;
        case ERROR_HANDLE_EOF:
            return IDS_FILE_END_OF_FILE;
        default:
            return IDS_FILE_GENERIC;
    }
}

std::string BrowseStartFolder(const std::string& shown) {
    std::filesystem::path folder(shown);
    // Empty and relative paths both fail is_absolute, so neither one starts from the working
    // folder.
    if (!folder.is_absolute()) return "/";
    folder = folder.lexically_normal();
    std::error_code ec;
    // Climbs until it reaches an existing folder or the root. is_directory with an error code
    // treats unreadable entries as absent instead of throwing. Example: "/opt/Ostrel/ZAVRO" with
    // only "/opt" present gives "/opt".
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, ec))
        folder = folder.parent_path();
    std::string start = folder.string();
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    return start;
}

}  // namespace zavro::wizard
