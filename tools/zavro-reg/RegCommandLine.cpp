/*
 * Turns zavro-reg's arguments into a RegCommandLine. ParseRegCommandLine first resets the command
 * and accepts a lone help flag. Otherwise it requires an operation word and a key whose root names
 * a known hive, then hands every argument from index 2 to OptionReader. OptionReader looks up the
 * Allowed row for the operation, so one letter can mean different things: /s means recursion for
 * query and a separator for add. It writes straight into the caller's command and error string,
 * rejects repeated or unknown options, and checks that /v, /ve and /va exclude each other only
 * after every argument is read.
 */
#include "RegCommandLine.h"

#include <strings.h>

namespace zavro::reg {

using platform::RegistryHive;

const char* const kRegUsage =
    "Usage: zavro-reg query KEY [/v NAME | /ve] [/s]\n"
    "   or: zavro-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
    "   or: zavro-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "   or: zavro-reg /?\n"
    "\n"
    "  KEY   HKLM\\Path, HKEY_LOCAL_MACHINE\\Path, HKCU\\Path or HKEY_CURRENT_USER\\Path\n"
    "  /v NAME       the value NAME of the key\n"
    "  /ve           the key's default (unnamed) value\n"
    "  /va           delete: every value of the key, keeping the key and its subkeys\n"
    "                (without /v, /ve or /va, delete removes the key with all below it)\n"
    "  /s            query: the key and every key below it\n"
    "  /s SEPARATOR  add: what separates the strings of REG_MULTI_SZ data (default \\0)\n"
    "  /t TYPE       REG_SZ (default), REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_MULTI_SZ\n"
    "  /d DATA       REG_DWORD/REG_QWORD: decimal or 0x hex; REG_BINARY: hex digits;\n"
    "                REG_MULTI_SZ: strings separated by SEPARATOR\n"
    "  /f            change without asking: add overwrites an existing value, delete does not\n"
    "                ask for a Yes first\n"
    "  Options may start with / or -, in any case.\n"
    "\n"
    "Where the registry is:\n"
    "  HKLM  /var/lib/zavro/registry/machine.db\n"
    "  HKCU  $XDG_DATA_HOME/zavro/registry/user.db ($XDG_DATA_HOME defaults to ~/.local/share;\n"
    "        for a program run through pkexec or sudo, the data folder of the user who ran it)\n"
    "  ZAVRO_ROOT=DIR moves both into a sandbox: DIR/var/lib/zavro/registry/machine.db and\n"
    "  DIR/home/.local/share/zavro/registry/user.db (as the setup program's tests and demo use it).\n"
    "\n"
    "Exit status: 0 done, 1 failed, declined or bad command line.\n";

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size check comes first, so "v" never matches "ve" by prefix; strncasecmp then compares
    // the bytes without regard to ASCII case.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The option's name without its prefix; empty when the argument is not an option.
std::string_view OptionName(std::string_view arg) {
    // A lone "/" or "-" is not an option. A bare word also gives an empty name, which matches no
    // option and so ends in "Invalid argument" in ReadOne.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return {};
    return arg.substr(1);
}

bool ParseOperation(std::string_view text, RegOperation& operation) {
    if (EqualsIgnoringCase(text, "query"))
        operation = RegOperation::Query;
    else if (EqualsIgnoringCase(text, "add"))
        operation = RegOperation::Add;
    else if (EqualsIgnoringCase(text, "delete"))
        operation = RegOperation::Delete;
    else
        return false;
    return true;
}

// Which options an operation accepts.
struct Allowed {
    // The order of these fields is the order of the brace lists in AllowedFor, so a new field
    // needs a new entry in every row.
    bool value, defaultValue, allValues, recurse, type, data, separator, force;
};

Allowed AllowedFor(RegOperation operation) {
    switch (operation) {
        case RegOperation::Query:
            // Query takes /v, /ve and /s, where /s means recursion.
            return {true, true, false, true, false, false, false, false};
        case RegOperation::Add:
            // Add takes /v, /ve, /t, /d, /f and /s. Because recurse is false here, /s reaches the
            // separator branch.
            return {true, true, false, false, true, true, true, true};
        case RegOperation::Delete:
            return {true, true, true, false, false, false, false, true};
    }
    // Reached only for a value outside the three operations; all flags are false, so every option
    // is rejected.
    return {};
}

class OptionReader {
public:
    OptionReader(const std::vector<std::string>& args, RegCommandLine& command, std::string& error)
        : m_args(args), m_command(command), m_error(error), m_allowed(AllowedFor(command.operation)) {}

    bool ReadFrom(size_t first) {
        // m_next is advanced both here and by TakeArgument, so an option's value is consumed and
        // never read as another option.
        for (m_next = first; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            if (!ReadOne(arg)) return false;
        }
        // A count catches mixed choices: "/v A /ve" counts 2 and fails here, while "/v A /v B" has
        // already failed as given twice.
        if (m_valueChoices > 1) return Fail("/v, /ve and /va exclude each other.");
        return true;
    }

private:
    bool Fail(const std::string& reason) {
        m_error = reason;
        return false;
    }

    // With "add HKCU\X /d" the option is the last argument, so the command fails with "needs a
    // value".
    bool TakeArgument(const std::string& option, std::string& out) {
        if (m_next >= m_args.size()) return Fail("Option " + option + " needs a value.");
        out = m_args[m_next++];
        return true;
    }

    // Each option may appear once.
    bool FirstTime(const std::string& arg, bool& seen) {
        if (seen) return Fail("Option " + arg + " is given twice.");
        seen = true;
        return true;
    }

    bool ReadOne(const std::string& arg) {
        const std::string_view name = OptionName(arg);
        if (EqualsIgnoringCase(name, "v") && m_allowed.value) {
            std::string value;
            // The count rises before the duplicate check; this is harmless, because a duplicate
            // fails at once.
            ++m_valueChoices;
            if (!FirstTime(arg, m_seenValue) || !TakeArgument(arg, value)) return false;
            m_command.valueName = value;
        } else if (EqualsIgnoringCase(name, "ve") && m_allowed.defaultValue) {
            ++m_valueChoices;
            if (!FirstTime(arg, m_seenDefault)) return false;
            // An empty name stands for the default value everywhere valueName is read.
            m_command.valueName = std::string();
        } else if (EqualsIgnoringCase(name, "va") && m_allowed.allValues) {
            ++m_valueChoices;
            // allValues itself serves as the seen flag, so a second /va fails.
            if (!FirstTime(arg, m_command.allValues)) return false;
        } else if (EqualsIgnoringCase(name, "s") && m_allowed.recurse) {
            if (!FirstTime(arg, m_command.recurse)) return false;
        } else if (EqualsIgnoringCase(name, "s") && m_allowed.separator) {
            std::string separator;
            if (!FirstTime(arg, m_seenSeparator) || !TakeArgument(arg, separator)) return false;
            // An empty separator would match at the same position on every pass of ParseRegData's
            // split loop, so the loop would never advance.
            if (separator.empty()) return Fail("The separator must not be empty.");
            m_command.separator = separator;
        } else if (EqualsIgnoringCase(name, "t") && m_allowed.type) {
            std::string type;
            if (!FirstTime(arg, m_seenType) || !TakeArgument(arg, type)) return false;
            m_command.typeName = type;
        } else if (EqualsIgnoringCase(name, "d") && m_allowed.data) {
            std::string data;
            if (!FirstTime(arg, m_seenData) || !TakeArgument(arg, data)) return false;
            m_command.data = data;
        } else if (EqualsIgnoringCase(name, "f") && m_allowed.force) {
            if (!FirstTime(arg, m_command.force)) return false;
        } else {
            // This also rejects options the operation does not allow, such as /va with query or /t
            // with delete.
            return Fail("Invalid argument: " + arg);
        }
        return true;
    }

    const std::vector<std::string>& m_args;
    RegCommandLine& m_command;
    std::string& m_error;
    Allowed m_allowed;
    size_t m_next = 0;
    int m_valueChoices = 0;
    bool m_seenValue = false, m_seenDefault = false, m_seenSeparator = false, m_seenType = false,
         m_seenData = false;
};

}  // namespace

bool ParseRegKey(std::string_view text, RegistryHive& hive, std::string& path) {
    // With no backslash, find gives npos and substr takes the whole text, so "HKLM" alone names
    // the hive root.
    const size_t separator = text.find('\\');
    const std::string_view root = text.substr(0, separator);
    if (EqualsIgnoringCase(root, "HKLM") || EqualsIgnoringCase(root, "HKEY_LOCAL_MACHINE")) {
        hive = RegistryHive::LocalMachine;
    } else if (EqualsIgnoringCase(root, "HKCU") || EqualsIgnoringCase(root, "HKEY_CURRENT_USER")) {
        hive = RegistryHive::CurrentUser;
    } else {
        return false;
    }
    // For example, "HKCU\Software\App" gives the path "Software\App", and "HKLM\" gives an empty
    // path, the same as the root.
    path = separator == std::string_view::npos ? std::string() : std::string(text.substr(separator + 1));
    return true;
}

bool ParseRegCommandLine(const std::vector<std::string>& args, RegCommandLine& command, std::string& error) {
    // The command is reset so that nothing from an earlier parse survives in the caller's object.
    command = RegCommandLine();
    // Help is recognized only as the sole argument; "/? x" fails as an invalid operation.
    if (args.size() == 1 && (args[0] == "/?" || args[0] == "-?" || args[0] == "--help")) {
        command.help = true;
        return true;
    }
    if (args.empty() || !ParseOperation(args[0], command.operation)) {
        error = args.empty() ? "An operation is required." : "Invalid operation: " + args[0];
        return false;
    }
    if (args.size() < 2) {
        error = "A key is required.";
        return false;
    }
    if (!ParseRegKey(args[1], command.hive, command.keyPath)) {
        error = "Invalid key name: " + args[1];
        return false;
    }
    // On failure, OptionReader has already written the reason into error through its reference.
    return OptionReader(args, command, error).ReadFrom(2);
}

}  // namespace zavro::reg
