/*
 * Numeric error codes shared by the platform layer, the registry store, the installer database and
 * the elevation helpers, compared by value and passed around as uint32_t.
 */
#pragma once
// System error codes used by the program, with the values the rest of the product
// and the log's error suffix rely on.

#include <cstdint>

namespace zavro::platform {

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_DATA = 13;
inline constexpr uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr uint32_t ERROR_READ_FAULT = 30;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
// ExpandEnvironmentStrings sets it both when the result exceeds the caller's buffer and when it
// exceeds the size limit.
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
// The same numbers as the elevation helper's exit statuses 126 and 127, which ElevationHelperError
// maps to ERROR_CANCELLED and ERROR_NOT_AUTHENTICATED instead, so an exit status is not read as
// one of these two codes.
inline constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr uint32_t ERROR_BUSY = 170;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
// GetProductInfo returns it when the value does not fit, with the needed length in bufferChars.
inline constexpr uint32_t ERROR_MORE_DATA = 234;
inline constexpr uint32_t ERROR_WAIT_TIMEOUT = 258;
// Shares 259 with STILL_ACTIVE below, so the number alone does not tell which is meant.
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr uint32_t ERROR_DIRECTORY = 267;
inline constexpr uint32_t ERROR_ELEVATION_REQUIRED = 740;
inline constexpr uint32_t ERROR_BADDB = 1009;
inline constexpr uint32_t ERROR_BADKEY = 1010;
inline constexpr uint32_t ERROR_CANTOPEN = 1011;
inline constexpr uint32_t ERROR_CANTREAD = 1012;
inline constexpr uint32_t ERROR_CANTWRITE = 1013;
inline constexpr uint32_t ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr uint32_t ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr uint32_t ERROR_KEY_DELETED = 1018;
inline constexpr uint32_t ERROR_CANCELLED = 1223;
inline constexpr uint32_t ERROR_NOT_AUTHENTICATED = 1244;
inline constexpr uint32_t ERROR_TIMEOUT = 1460;
inline constexpr uint32_t ERROR_INSTALL_USEREXIT = 1602;
inline constexpr uint32_t ERROR_INSTALL_FAILURE = 1603;
inline constexpr uint32_t ERROR_UNKNOWN_PRODUCT = 1605;
inline constexpr uint32_t ERROR_UNKNOWN_PROPERTY = 1608;
// The installer database returns it for any registry failure other than a missing key.
inline constexpr uint32_t ERROR_BAD_CONFIGURATION = 1610;
inline constexpr uint32_t ERROR_UNSUPPORTED_TYPE = 1630;
inline constexpr uint32_t ERROR_INVALID_COMMAND_LINE = 1639;
// Every value here is below 0x10000, so HRESULT_FROM_WIN32 keeps it whole: ERROR_CANCELLED, 1223,
// becomes 0x800704C7. This one is nonzero, so a test against ERROR_SUCCESS alone counts it as a
// failure.
inline constexpr uint32_t ERROR_SUCCESS_REBOOT_REQUIRED = 3010;

// Exit code reported for a process that has not ended yet.
inline constexpr uint32_t STILL_ACTIVE = 259;

}  // namespace zavro::platform
