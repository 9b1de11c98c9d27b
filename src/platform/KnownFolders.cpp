#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace zavro::platform {

namespace {
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string SandboxRoot() {
    return StripTrailingSlashes(Env("ZAVRO_ROOT"));
}

std::string HomeFolder() {
    const std::string root = SandboxRoot();
    if (!root.empty()) return root + "/home";
    // An elevated copy started through pkexec works for the user who started it, as an elevated
    // program shares the user's own settings on the original system.
    if (const std::string invoker = Env("PKEXEC_UID"); !invoker.empty() && ::geteuid() == 0) {
        char* end = nullptr;
        const unsigned long uid = std::strtoul(invoker.c_str(), &end, 10);
        if (end && *end == '\0') {
            if (const passwd* pw = ::getpwuid(static_cast<uid_t>(uid)); pw && pw->pw_dir) {
                return StripTrailingSlashes(pw->pw_dir);
            }
        }
    }
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return StripTrailingSlashes(home);
}

std::optional<std::string> KnownFolderPath(KnownFolder folder, bool create) {
    const std::string root = SandboxRoot();
    std::string path;
    switch (folder) {
        case KnownFolder::ProgramFiles:
            path = root + "/opt";
            break;
        case KnownFolder::CommonAppData:
            path = root + "/var/lib";
            break;
        case KnownFolder::Windows:
            path = root + "/usr";
            break;
        case KnownFolder::AppData: {
            std::string data = root.empty() ? Env("XDG_DATA_HOME") : std::string();
            if (data.empty()) {
                const std::string home = HomeFolder();
                if (home.empty()) {
                    SetLastError(ERROR_PATH_NOT_FOUND);
                    return std::nullopt;
                }
                data = home + "/.local/share";
            }
            path = data;
            break;
        }
        case KnownFolder::Temp: {
            path = Env("TEMP");
            if (path.empty()) path = Env("TMPDIR");
            if (path.empty()) path = root.empty() ? "/tmp" : root + "/tmp";
            break;
        }
    }
    path = StripTrailingSlashes(path);
    if (create && !CreateFolderTree(path)) return std::nullopt;
    return path;
}

std::string MachineHiveFolder() {
    return SandboxRoot() + "/var/lib/zavro/registry";
}

std::string UserHiveFolder() {
    auto data = KnownFolderPath(KnownFolder::AppData);
    return (data ? *data : std::string("/tmp")) + "/zavro/registry";
}

std::string UserConfigFolder() {
    std::string config = SandboxRoot().empty() ? Env("XDG_CONFIG_HOME") : std::string();
    if (config.empty()) config = HomeFolder() + "/.config";
    return StripTrailingSlashes(config);
}

std::string RuntimeFolder() {
    const std::string root = SandboxRoot();
    if (!root.empty()) return root + "/run";
    std::string runtime = Env("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string("/tmp") : StripTrailingSlashes(runtime);
}

bool CreateFolderTree(const std::string& path) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) break;
    }
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    if (!IsFolder(path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace zavro::platform
