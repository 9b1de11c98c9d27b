#pragma once
// The checks of the welcome page's installation folder, as functions over the few questions they
// ask the system (FolderSystem), so they can be tried on any answer without a window or a disk.
// Failures are system error codes: the page reports them with the file-error message of the code.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zavro::wizard {

// Less free space than this refuses the folder: the product needs 250 MiB.
inline constexpr uint64_t kMinimumFreeBytes = 262144000;
// The longest folder the product installer accepts.
inline constexpr size_t kMaxFolderLength = 260;

struct FolderSystem {
    // The working folder, against which relative paths are made absolute.
    std::function<std::string()> currentFolder;
    // Drive type of the storage holding the path (3 is a fixed drive).
    std::function<uint32_t(const std::string& path)> driveType;
    // Folders nothing may be installed into, in the order they are tested; an entry without a value
    // is a folder that cannot be resolved, with the error code that says why.
    std::function<std::vector<std::pair<std::string, uint32_t>>()> protectedFolders;
    // Bytes available on the storage holding the path; nullopt when that cannot be asked.
    std::function<std::optional<uint64_t>(const std::string& path)> freeBytes;
    // Creates the folder and its parents; true when it exists afterwards.
    std::function<bool(const std::string& path)> createFolder;
};

// The real system: working folder, drive types, the program, system and data folders, free space,
// folder creation.
FolderSystem RealFolderSystem();

struct FolderCheck {
    uint32_t error = 0;  // 0 on success
    std::string path;    // the resulting folder on success
};

// A chosen folder with the product's own folder below it ("Ostrel Software\ZAVRO" as a path);
// ERROR_FILENAME_EXCED_RANGE when the two together are too long.
FolderCheck AppendInstallSubfolder(const std::string& chosen, const std::string& subfolder);

// Whether the product may be installed there: an absolute path on a fixed drive outside every
// protected folder; ERROR_BAD_PATHNAME otherwise (or the error of a protected folder that cannot
// be resolved).
FolderCheck CheckLocation(const std::string& path, const FolderSystem& system);

enum class CommitResult { Committed, Refused, Unknown };
struct FolderCommit {
    CommitResult result = CommitResult::Unknown;
    uint32_t error = 0;  // set when refused
};

// The last checks before the folder is used: enough free space, then the folder created. Unknown
// when the free space cannot be asked (the page stays without a message).
FolderCommit CommitFolder(const std::string& folder, const FolderSystem& system);

// Where the folder browser opens for the folder shown: the folder itself when it exists, else the
// nearest folder above it that does (a new installation's folder is made only later); an empty or
// relative path gives the root folder, never the working folder.
std::string BrowseStartFolder(const std::string& shown);

// True when path lies inside folder (compared by whole path components).
bool IsInsideFolder(const std::string& path, const std::string& folder);

// The string id of the file-error message for a system error code (the message's "%1" is the path).
uint32_t FileErrorMessageId(uint32_t error);

}  // namespace zavro::wizard
