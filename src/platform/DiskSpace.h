#pragma once
// Questions about the storage a folder lives on, asked of the folder or, while it does not exist
// yet, of its nearest existing parent.

#include <cstdint>
#include <optional>
#include <string>

namespace zavro::platform {

// Drive types as the system numbers them.
inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_REMOVABLE = 2;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_REMOTE = 4;
inline constexpr uint32_t DRIVE_CDROM = 5;

// Bytes available to the caller on the folder's file system; nullopt when it cannot be asked
// (the last error tells why).
std::optional<uint64_t> FreeBytesAvailable(const std::string& folder);

// The kind of storage: network file systems are remote, optical ones CD-ROM, file systems on a
// removable disk removable, every other local one fixed; unknown when it cannot be asked.
uint32_t DriveType(const std::string& folder);

}  // namespace zavro::platform
