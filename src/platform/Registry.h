#pragma once
// The registry: two hives (machine and user), each one SQLite database, shared safely by
// threads and processes. Key paths use "\"; key and value names compare case-insensitively
// and keep the case they were created with; values keep their type. Every operation returns
// a system error code (0 on success), never throws.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ErrorCodes.h"

namespace zavro::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

struct RegistryValue {
    uint32_t type = REG_NONE;
    // The value's bytes as the system keeps them: strings as UTF-16LE with a terminating
    // zero unit, REG_DWORD as 4 and REG_QWORD as 8 little-endian bytes.
    std::vector<uint8_t> data;

    static RegistryValue String(std::string_view utf8, uint32_t type = REG_SZ);
    static RegistryValue DWord(uint32_t value);
    static RegistryValue QWord(uint64_t value);
    static RegistryValue Binary(std::vector<uint8_t> bytes);

    // The text of a REG_SZ or REG_EXPAND_SZ value (up to the first zero unit), as UTF-8.
    std::string AsString() const;
    uint32_t AsDWord() const;
    uint64_t AsQWord() const;
};

// Why this thread's last registry operation refused its hive, in plain words; empty when it did
// not. A hive whose folder or files another account could change is never opened: the operation
// fails with ERROR_ACCESS_DENIED, and this text says which part is wrong.
std::string RegistryRefusal();

// The text to show for a registry operation's result: the refusal when the store refused its
// hive, else the system's message for the code (without its line end), else "error N".
std::string RegistryErrorText(uint32_t code);

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* RegistryHiveName(RegistryHive hive);

class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
    static uint32_t Open(RegistryHive hive, std::string_view path, RegistryKey& key);
    // Opens a key, creating it and any missing parents.
    static uint32_t Create(RegistryHive hive, std::string_view path, RegistryKey& key);
    // Deletes a key with all its subkeys and values; ERROR_FILE_NOT_FOUND when it does not exist.
    static uint32_t DeleteTree(RegistryHive hive, std::string_view path);

    bool IsOpen() const { return m_open; }
    RegistryHive hive() const { return m_hive; }
    // The path as stored (the case of its creation).
    const std::string& path() const { return m_path; }

    // "" is the key's default value.
    uint32_t QueryValue(std::string_view name, RegistryValue& value) const;
    // A REG_SZ or REG_EXPAND_SZ value into a buffer of bufferChars UTF-16 characters including the
    // terminator: ERROR_MORE_DATA when it does not fit (out unchanged), ERROR_UNSUPPORTED_TYPE
    // for another type, ERROR_FILE_NOT_FOUND when missing.
    uint32_t QueryString(std::string_view name, std::string& out,
                         size_t bufferChars = std::numeric_limits<size_t>::max()) const;
    uint32_t QueryDWord(std::string_view name, uint32_t& out) const;
    uint32_t QueryQWord(std::string_view name, uint64_t& out) const;

    uint32_t SetValue(std::string_view name, const RegistryValue& value);
    uint32_t SetString(std::string_view name, std::string_view text, uint32_t type = REG_SZ);
    uint32_t SetDWord(std::string_view name, uint32_t value);
    uint32_t SetQWord(std::string_view name, uint64_t value);

    // ERROR_FILE_NOT_FOUND when the value does not exist.
    uint32_t DeleteValue(std::string_view name);

    // Enumeration in name order (case-insensitive); ERROR_NO_MORE_ITEMS past the end.
    uint32_t EnumValue(uint32_t index, std::string& name, RegistryValue& value) const;
    uint32_t EnumSubKey(uint32_t index, std::string& name) const;

private:
    // A REG_DWORD or REG_QWORD value of exactly size bytes.
    uint32_t QueryNumber(std::string_view name, uint32_t type, size_t size, RegistryValue& value) const;

    bool m_open = false;
    RegistryHive m_hive = RegistryHive::LocalMachine;
    std::string m_path;
    int64_t m_id = 0;  // the key's row in its hive
};

}  // namespace zavro::platform
