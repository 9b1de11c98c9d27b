/*
 * Manages programs to run once at logon. InstallRunOnceAutostart builds Exec arguments, quotes
 * them with DesktopExecLine, writes a desktop entry under a temporary name and renames it over the
 * real one. RunPendingRunOnce is the runner's side: it lists the values of the user's RunOnce key,
 * deletes each before starting its command line, and reports each value. The autostart entry is
 * removed when the key cannot be opened or is left with no values.
 */
#include "platform/RunOnce.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/EnvironmentStrings.h"
#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/UserFileIdentity.h"

namespace zavro::platform {

namespace {

// Characters that make an Exec argument need quotes, and those that need a backslash inside them.
bool NeedsQuotes(const std::string& argument) {
    // An empty argument is quoted too, so it still stands as one argument.
    return argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

// Two layers of escaping: '%' is doubled, a quoted argument gets a backslash before '"', '`', '$'
// and '\\', and then every backslash is doubled for the file's string escapes; the argument a b\c
// becomes "a b\\c" after quoting and "a b\\\\c" in the file.
std::string QuoteExecArgument(const std::string& argument) {
    std::string out;
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (NeedsQuotes(argument) && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (NeedsQuotes(argument)) out = "\"" + out + "\"";
    // The string escapes of the file format apply on top: a backslash is written twice.
    std::string escaped;
    for (char c : out) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// Only the Exec line varies; it carries arguments already quoted by DesktopExecLine.
std::string AutostartEntryText(const std::vector<std::string>& exec) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Run once at logon\n"
           "Comment=Starts the programs registered to run once at this logon\n"
           "Exec=" +
           DesktopExecLine(exec) +
           "\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Writes text to a new file at path; a link or anything else already there is replaced, never
// followed.
uint32_t WriteNewFile(const std::string& path, const std::string& text) {
    // Unlinking and then opening with O_EXCL and O_NOFOLLOW means the open only ever creates a new
    // file: if a link or file reappears at the name in between, the open fails instead of writing
    // through it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ErrorFromErrno(errno);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorFromErrno(errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write or a non-EINTR error ends the loop, and the short count then fails the
        // check below.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The text counts as written only when every byte went out and fsync succeeded; otherwise the
    // partial file is removed and ERROR_WRITE_FAULT returned.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (written) return ERROR_SUCCESS;
    ::unlink(path.c_str());
    return ERROR_WRITE_FAULT;
}

}  // namespace

std::string RunOnceAutostartPath() {
    const std::string config = UserConfigFolder();
    // Empty when no config folder is known; Install reports that as ERROR_PATH_NOT_FOUND and
    // Remove as nothing to remove.
    return config.empty() ? std::string() : config + "/autostart/zavro-runonce.desktop";
}

std::string DesktopExecLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += QuoteExecArgument(argument);
    }
    return line;
}

uint32_t InstallRunOnceAutostart(const std::string& runnerPath) {
    std::vector<std::string> exec;
    // Inside a sandbox the runner is started through env so that it gets the same ZAVRO_ROOT at
    // logon: root /r gives Exec=env ZAVRO_ROOT=/r runnerPath.
    if (const std::string root = SandboxRoot(); !root.empty()) exec = {"env", "ZAVRO_ROOT=" + root};
    exec.push_back(runnerPath);

    const std::string path = RunOnceAutostartPath();
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    // The entry is the user's: an elevated copy writes it as that user.
    const UserFileIdentity identity(InvokingUser());
    if (!identity) return ERROR_ACCESS_DENIED;
    if (!CreateFolderTree(path.substr(0, path.find_last_of('/')), kPrivateFolderMode)) return GetLastError();
    // Writing to path.new and renaming it over the entry means the entry name holds either the old
    // file or the complete new one; a failed rename removes the temporary file.
    const std::string temporary = path + ".new";
    if (const uint32_t error = WriteNewFile(temporary, AutostartEntryText(exec)); error != ERROR_SUCCESS)
        return error;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const uint32_t error = ErrorFromErrno(errno);
        ::unlink(temporary.c_str());
        return error;
    }
    return ERROR_SUCCESS;
}

uint32_t RemoveRunOnceAutostart() {
    const std::string path = RunOnceAutostartPath();
    if (path.empty()) return ERROR_SUCCESS;
    const UserFileIdentity identity(InvokingUser());
    if (!identity) return ERROR_ACCESS_DENIED;
    // An entry that is already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return ERROR_SUCCESS;
    return ErrorFromErrno(errno);
}

RunOnceResult RunPendingRunOnce(
    const std::function<void(const std::string&, const std::string&, uint32_t)>& report) {
    RunOnceResult result;
    RegistryKey key;
    // With no RunOnce key there is nothing to run, so the entry is removed and both counts stay
    // zero.
    if (RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKeyPath, key) != ERROR_SUCCESS) {
        RemoveRunOnceAutostart();
        return result;
    }
    // The names first: each value is deleted as it runs, which shifts the enumeration.
    std::vector<std::string> names;
    std::string name;
    RegistryValue value;
    // Enumeration stops at the first index that does not return ERROR_SUCCESS.
    for (uint32_t i = 0; key.EnumValue(i, name, value) == ERROR_SUCCESS; ++i) names.push_back(name);

    for (const std::string& valueName : names) {
        if (key.QueryValue(valueName, value) != ERROR_SUCCESS) continue;  // run by another runner meanwhile
        if (key.DeleteValue(valueName) != ERROR_SUCCESS) continue;        // never run a value twice
        std::string commandLine;
        uint32_t error = ERROR_SUCCESS;
        // Only string types are started; a value of any other type has already been deleted and is
        // reported with ERROR_UNSUPPORTED_TYPE and an empty command line.
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
            commandLine = value.AsString();
            if (value.type == REG_EXPAND_SZ) {
                std::string expanded;
                // The expanded text is used only when ExpandEnvironmentStrings returns non-zero;
                // otherwise the stored text is started as it is.
                if (ExpandEnvironmentStrings(commandLine, expanded) != 0) commandLine = expanded;
            }
            // A value of the user's hive runs as that user, also when root runs this for them.
            if (!Process::StartForUser(commandLine, std::string(), &error))
                ++result.failed;
            else
                ++result.started;
        } else {
            error = ERROR_UNSUPPORTED_TYPE;
            ++result.failed;
        }
        // report may be empty, in which case nothing is told.
        if (report) report(valueName, commandLine, error);
    }
    // Only ERROR_NO_MORE_ITEMS at index 0 drops the entry, so values added meanwhile, or ones that
    // could not be deleted, keep it for the next logon.
    if (key.EnumValue(0, name, value) == ERROR_NO_MORE_ITEMS) RemoveRunOnceAutostart();
    return result;
}

}  // namespace zavro::platform
