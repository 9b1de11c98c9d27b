/*
 * Carries out query, add and delete on RegistryKey, printing messages in the Windows reg tool's
 * wording and returning exit codes through Success and Failure. Query opens the key and walks it
 * with QueryWalk into a string buffer, printing that buffer only when the whole walk succeeded.
 * Add parses type and data before it touches the store. Delete works on one of three scopes: one
 * value, every value, or the whole key tree. Each overwrite or deletion goes through Confirmed,
 * which reads a line from io.in unless /f was given.
 */
#include "RegCommands.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "RegData.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/RegistryNames.h"

namespace zavro::reg {

using namespace zavro::platform;

namespace {

constexpr const char* kIndent = "    ";

int Failure(RegStreams io, uint32_t code) {
    // Both codes get the same not-found text; every other code gets its text from
    // RegistryErrorText.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_KEY_DELETED) {
        io.err << "ERROR: The system was unable to find the specified registry key or value.\n";
        return 1;
    }
    io.err << "ERROR: " << RegistryErrorText(code) << "\n";
    return 1;
}

int Success(RegStreams io) {
    io.out << "The operation completed successfully.\n";
    return 0;
}

std::string FullName(RegistryHive hive, const std::string& path) {
    std::string name = RegistryHiveName(hive);
    // The hive root prints as the bare hive name, with no trailing backslash.
    if (!path.empty()) name += "\\" + path;
    return name;
}

std::string DisplayName(const std::string& valueName) {
    return valueName.empty() ? "(Default)" : valueName;
}

void PrintValue(std::ostream& out, const std::string& name, const RegistryValue& value) {
    // Columns are separated by four spaces: name, type, then the data as FormatRegData renders it.
    out << kIndent << DisplayName(name) << kIndent << RegTypeName(value.type) << kIndent
        << FormatRegData(value) << "\n";
}

// Asks before a change that the user did not force; anything but yes declines.
bool Confirmed(const RegCommandLine& command, RegStreams io, const std::string& question) {
    if (command.force) return true;
    // The prompt is flushed so it appears before getline blocks.
    io.out << question << " (Yes/No)? " << std::flush;
    std::string answer;
    // End of input, an empty line, or any first character other than y or Y counts as No, so "yes"
    // accepts and "n" or "ok" declines. The cancel message goes to out, not err.
    if (!std::getline(io.in, answer) || answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
        io.out << "The operation was canceled by the user.\n";
        return false;
    }
    return true;
}

struct QueryWalk {
    const RegCommandLine& command;
    RegStreams io;
    // Counts matching values across the whole walk, so RunRegQuery can tell a missing /v value
    // apart from an empty listing.
    int matches = 0;

    // Prints one key's block and, with /s, the blocks of its subkeys.
    uint32_t Visit(const RegistryKey& key, const std::string& fullName) {
        std::vector<std::pair<std::string, RegistryValue>> values;
        uint32_t rc = CollectValues(key, values);
        if (rc != ERROR_SUCCESS) return rc;
        std::vector<std::string> subkeys;
        rc = CollectSubKeys(key, subkeys);
        if (rc != ERROR_SUCCESS) return rc;

        // With /v, a key holding no matching value prints no header, so a search with /s lists
        // only the keys where the value was found.
        const bool listKey = !command.valueName || !values.empty();
        if (listKey) io.out << fullName << "\n";
        for (const auto& [name, value] : values) PrintValue(io.out, name, value);
        if (!values.empty()) io.out << "\n";
        matches += static_cast<int>(values.size());

        for (const std::string& subkey : subkeys) {
            const std::string subName = fullName + "\\" + subkey;
            // Without /s, subkeys are only listed by full name, and with /v they are left out
            // altogether.
            if (!command.recurse) {
                if (!command.valueName) io.out << subName << "\n";
                continue;
            }
            RegistryKey child;
            // For the hive root the key path is empty, so no leading backslash is added before the
            // subkey name.
            rc = RegistryKey::Open(key.hive(), key.path() + (key.path().empty() ? "" : "\\") + subkey, child);
            if (rc == ERROR_FILE_NOT_FOUND) continue;  // removed while we were looking
            if (rc == ERROR_SUCCESS) rc = Visit(child, subName);
            if (rc != ERROR_SUCCESS) return rc;
        }
        return ERROR_SUCCESS;
    }

    uint32_t CollectValues(const RegistryKey& key,
                           std::vector<std::pair<std::string, RegistryValue>>& values) {
        // A value asked for by name is shown under its stored name, so it is looked up the way
        // the store compares names.
        const std::string wanted = command.valueName ? FoldRegistryName(*command.valueName) : std::string();
        // The loop ends only at ERROR_NO_MORE_ITEMS, which counts as success, or at the first
        // other error.
        for (uint32_t index = 0;; ++index) {
            std::string name;
            RegistryValue value;
            const uint32_t rc = key.EnumValue(index, name, value);
            if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
            if (rc != ERROR_SUCCESS) return rc;
            // Without /v every value is collected.
            if (!command.valueName || FoldRegistryName(name) == wanted) {
                values.emplace_back(std::move(name), std::move(value));
            }
        }
    }

    // Static because it needs none of the walk's state.
    static uint32_t CollectSubKeys(const RegistryKey& key, std::vector<std::string>& subkeys) {
        for (uint32_t index = 0;; ++index) {
            std::string name;
            const uint32_t rc = key.EnumSubKey(index, name);
            if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
            if (rc != ERROR_SUCCESS) return rc;
            subkeys.push_back(std::move(name));
        }
    }
};

}  // namespace

int RunRegQuery(const RegCommandLine& command, RegStreams io) {
    RegistryKey key;
    uint32_t rc = RegistryKey::Open(command.hive, command.keyPath, key);
    if (rc != ERROR_SUCCESS) return Failure(io, rc);
    // Collected first, so that a failure half-way prints only the error.
    std::ostringstream listing;
    // The walk's out is the buffer, while err and in are passed through unchanged.
    QueryWalk walk{command, {listing, io.err, io.in}};
    rc = walk.Visit(key, FullName(command.hive, key.path()));
    if (rc != ERROR_SUCCESS) return Failure(io, rc);
    // The value the search was about exists nowhere.
    if (command.valueName && walk.matches == 0) return Failure(io, ERROR_FILE_NOT_FOUND);
    // The listing starts after a blank line.
    io.out << "\n" << listing.str();
    return 0;
}

int RunRegAdd(const RegCommandLine& command, RegStreams io) {
    // REG_SZ is the type when /t is absent.
    uint32_t type = REG_SZ;
    if (command.typeName && !RegTypeFromName(*command.typeName, type)) {
        io.err << "ERROR: Invalid type: " << *command.typeName << "\n";
        return 1;
    }
    // Type or data without a value name are meant for the default value.
    std::optional<std::string> valueName = command.valueName;
    // For example, "add HKCU\X /d hello" sets the default value to "hello", while "add HKCU\X"
    // alone only creates the key.
    if (!valueName && (command.typeName || command.data)) valueName = std::string();

    RegistryValue value;
    std::string error;
    // Data is parsed before the key is created, so bad data leaves the store unchanged. A missing
    // /d is parsed as empty text, which ParseNumber rejects for REG_DWORD and REG_QWORD.
    if (valueName && !ParseRegData(type, command.data.value_or(""), command.separator, value, error)) {
        io.err << "ERROR: " << error << "\n";
        return 1;
    }

    RegistryKey key;
    uint32_t rc = RegistryKey::Create(command.hive, command.keyPath, key);
    if (rc != ERROR_SUCCESS) return Failure(io, rc);
    if (!valueName) return Success(io);

    RegistryValue existing;
    // This lookup only decides whether to ask first. A declined overwrite returns 1 without
    // writing anything.
    rc = key.QueryValue(*valueName, existing);
    if (rc == ERROR_SUCCESS &&
        !Confirmed(command, io, "Value " + DisplayName(*valueName) + " exists, overwrite")) {
        return 1;
    }
    // Not found means a new value; any other lookup error stops the command before SetValue.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return Failure(io, rc);
    rc = key.SetValue(*valueName, value);
    return rc == ERROR_SUCCESS ? Success(io) : Failure(io, rc);
}

int RunRegDelete(const RegCommandLine& command, RegStreams io) {
    RegistryKey key;
    uint32_t rc = RegistryKey::Open(command.hive, command.keyPath, key);
    if (rc != ERROR_SUCCESS) return Failure(io, rc);
    const std::string fullName = FullName(command.hive, key.path());

    if (command.valueName) {
        RegistryValue existing;
        // The value is looked up first, so a missing value fails without a prompt.
        rc = key.QueryValue(*command.valueName, existing);
        if (rc != ERROR_SUCCESS) return Failure(io, rc);
        if (!Confirmed(command, io, "Delete the registry value " + DisplayName(*command.valueName))) return 1;
        rc = key.DeleteValue(*command.valueName);
    } else if (command.allValues) {
        if (!Confirmed(command, io, "Delete all values under the registry key " + fullName)) return 1;
        std::string name;
        RegistryValue value;
        // Always the first one: each deletion moves the rest up.
        while ((rc = key.EnumValue(0, name, value)) == ERROR_SUCCESS) {
            rc = key.DeleteValue(name);
            // A value already gone is skipped; any other error leaves the loop with rc still set
            // to that error.
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) break;
        }
        // The normal end of the loop; a key with no values succeeds at once.
        if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
    } else {
        // Deleting the hive root is refused before any prompt is shown.
        if (key.path().empty()) {
            io.err << "ERROR: The root of a hive cannot be deleted; name a key below it.\n";
            return 1;
        }
        if (!Confirmed(command, io, "Permanently delete the registry key " + fullName)) return 1;
        rc = RegistryKey::DeleteTree(command.hive, key.path());
    }
    return rc == ERROR_SUCCESS ? Success(io) : Failure(io, rc);
}

}  // namespace zavro::reg
