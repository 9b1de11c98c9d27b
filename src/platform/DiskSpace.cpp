/*
 * Answers free-space and storage-kind questions for a folder by first walking up to its nearest
 * existing parent, so a folder not yet created is judged by where it would be. The file-system
 * type sorts network and optical file systems. Other file systems are called removable or fixed
 * from the block device's removable flag in sysfs.
 */
#include "platform/DiskSpace.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/LastError.h"

namespace zavro::platform {

namespace {

// The folder, or the nearest parent of it that exists.
std::string ExistingAncestor(std::string path) {
    struct stat info {};
    while (!path.empty() && ::stat(path.c_str(), &info) != 0) {
        const size_t slash = path.find_last_of('/');
        // A missing relative path with no slash left falls back to the current folder: "a/b" tries
        // "a", then ".".
        if (slash == std::string::npos) return ".";
        // "/x" becomes "/" rather than an empty string.
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path.empty() ? "." : path;
}

bool IsRemovableDevice(dev_t device) {
    // /sys/dev/block/<major>:<minor> leads to the partition; the disk above it tells "removable".
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // The partition's entry is tried first, then the disk above it.
    for (const char* relative : {"/removable", "/../removable"}) {
        std::ifstream file(base + relative);
        char flag = 0;
        // Only the first character counts; an unreadable file moves on to the next candidate.
        if (file >> flag) return flag == '1';
    }
    return false;
}

}  // namespace

std::optional<uint64_t> FreeBytesAvailable(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(ExistingAncestor(folder).c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return std::nullopt;
    }
    // Blocks free to unprivileged users times the fragment size.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

uint32_t DriveType(const std::string& folder) {
    const std::string existing = ExistingAncestor(folder);
    struct statfs info {};
    if (::statfs(existing.c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return DRIVE_UNKNOWN;
    }
    switch (static_cast<uint64_t>(info.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x5346414F:  // AFS
        case 0x73757245:  // Coda
        case 0x564C:      // NCP
        case 0x01021997:  // 9P
            return DRIVE_REMOTE;
        case 0x9660:      // ISO 9660
        case 0x15013346:  // UDF
            return DRIVE_CDROM;
        default:
            break;
    }
    struct stat fileInfo {};
    // When the device cannot be checked, the storage counts as fixed.
    if (::stat(existing.c_str(), &fileInfo) == 0 && IsRemovableDevice(fileInfo.st_dev))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

}  // namespace zavro::platform
