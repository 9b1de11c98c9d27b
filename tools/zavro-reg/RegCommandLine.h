#pragma once
// The command line of zavro-reg: an operation, a key and options in the shape support
// engineers know from the Windows registry tool ("/" or "-" prefixes, any case).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace zavro::reg {

enum class RegOperation { Query, Add, Delete };

struct RegCommandLine {
    bool help = false;  // /? alone
    RegOperation operation = RegOperation::Query;
    platform::RegistryHive hive = platform::RegistryHive::LocalMachine;
    std::string keyPath;                   // below the hive; empty for its root
    std::optional<std::string> valueName;  // /v NAME, or "" for /ve
    bool allValues = false;                // /va
    bool recurse = false;                  // /s of query
    std::optional<std::string> typeName;   // /t
    std::optional<std::string> data;       // /d
    std::string separator = "\\0";         // /s of add: splits REG_MULTI_SZ data
    bool force = false;                    // /f
};

// "HKLM\Path", "HKEY_CURRENT_USER\Path", ... (case-insensitive); false for another root.
bool ParseRegKey(std::string_view text, platform::RegistryHive& hive, std::string& path);

// false with a one-line reason when the arguments (without the program name) are not valid.
bool ParseRegCommandLine(const std::vector<std::string>& args, RegCommandLine& command, std::string& error);

extern const char* const kRegUsage;

}  // namespace zavro::reg
