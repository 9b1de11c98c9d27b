/*
 * Keeps a per-thread last-error code in the style of the system error API, and turns codes into
 * text. SetLastError and GetLastError write and read one thread_local value, so a code set by one
 * thread is never seen by another. ErrorFromErrno maps errno values from failed system calls onto
 * these codes, which callers then store with SetLastError. FormatSystemMessage looks a code up in
 * a fixed table of message texts, first reducing a Win32-facility HRESULT to its low word.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <unordered_map>

#include "platform/ErrorCodes.h"

namespace zavro::platform {

namespace {
// Every thread starts with ERROR_SUCCESS until it sets something else.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

const std::unordered_map<uint32_t, const char*>& MessageTable() {
    // Built on the first call as a function-local static, which C++ initialises exactly once even
    // when threads race to it. Codes absent from the table have no text.
    static const std::unordered_map<uint32_t, const char*> table = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_WAIT_TIMEOUT, "The wait operation timed out."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_ELEVATION_REQUIRED, "The requested operation requires elevation."},
        {ERROR_BADDB, "The configuration registry database is corrupt."},
        {ERROR_BADKEY, "The configuration registry key is invalid."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT,
         "The structure of one of the files containing registry data is corrupt, or the system's memory "
         "image of the file is corrupt, or the file could not be recovered because the alternate copy or "
         "log was absent or corrupt."},
        {ERROR_REGISTRY_IO_FAILED,
         "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, "
         "or write out, or flush, one of the files that contain the system's image of the registry."},
        {ERROR_KEY_DELETED,
         "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_CANCELLED, "The operation was canceled by the user."},
        {ERROR_NOT_AUTHENTICATED,
         "The operation being requested was not performed because the user has not been authenticated."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
        {ERROR_UNKNOWN_PRODUCT, "This action is only valid for products that are currently installed."},
        {ERROR_UNKNOWN_PROPERTY, "Unknown property."},
        {ERROR_BAD_CONFIGURATION,
         "The configuration data for this product is corrupt.  Contact your support personnel."},
        {ERROR_UNSUPPORTED_TYPE, "Data of this type is not supported."},
        {ERROR_INSTALL_FAILURE, "Fatal error during installation."},
        {ERROR_SUCCESS_REBOOT_REQUIRED,
         "The requested operation is successful. Changes will not be effective until the system is "
         "rebooted."},
    };
    return table;
}
}  // namespace

// Returns the calling thread's own value; reading it does not clear it, so it stays as last set.
uint32_t GetLastError() {
    return t_lastError;
}

void SetLastError(uint32_t code) {
    t_lastError = code;
}

// Several errno values share a code, and any errno not listed yields ERROR_INVALID_FUNCTION, so
// the exact errno cannot be recovered from the result.
uint32_t ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        // Read-only file systems and missing permissions alike read as access denied.
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        // EEXIST becomes ERROR_ALREADY_EXISTS (183), not ERROR_FILE_EXISTS (80).
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
            return ERROR_BUSY;
        // On Linux EWOULDBLOCK equals EAGAIN, so a held non-blocking lock, or any other EAGAIN,
        // reports a lock violation.
        case EWOULDBLOCK:
            return ERROR_LOCK_VIOLATION;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case ECANCELED:
            return ERROR_CANCELLED;
        // EIO maps to a write fault whether the failing call read or wrote.
        case EIO:
            return ERROR_WRITE_FAULT;
        // Any other errno, however specific, falls back to this one code.
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

std::string FormatSystemMessage(uint32_t code) {
    const auto& table = MessageTable();
    // A failure HRESULT of the Win32 facility carries a system error code in its low word.
    if ((code & 0x80000000u) && ((code >> 16) & 0x1FFF) == 7) code &= 0xFFFF;
    auto it = table.find(code);
    // An unknown code gives an empty string, not a generic message.
    if (it == table.end()) return {};
    // The line break is appended here; the table texts themselves carry none.
    return std::string(it->second) + "\r\n";
}

}  // namespace zavro::platform
