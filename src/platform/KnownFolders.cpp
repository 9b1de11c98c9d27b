#include "platform/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/InvokingUser.h"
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

// An absolute path without "." or ".." parts, inside home.
bool IsInside(const std::string& path, const std::string& home) {
    if (path.empty() || path[0] != '/' || home.empty()) return false;
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return path.rfind(home + "/", 0) == 0;
}

// A per-user folder: the variable's value (XDG_DATA_HOME, XDG_CONFIG_HOME) or home/fallback. Root
// working for someone takes the value only inside that user's home: the user sets it, and root
// must not be sent anywhere else with it. The sandbox has its fixed places.
std::string UserFolder(const char* variable, const std::string& fallback) {
    const std::string home = HomeFolder();
    std::string value = SandboxRoot().empty() ? StripTrailingSlashes(Env(variable)) : std::string();
    if (!value.empty() && InvokingUser() && !IsInside(value, home)) value.clear();
    if (!value.empty()) return value;
    return home.empty() ? std::string() : home + "/" + fallback;
}
}  // namespace

std::string SandboxRoot() {
    return StripTrailingSlashes(Env("ZAVRO_ROOT"));
}

std::string HomeFolder() {
    const std::string root = SandboxRoot();
    if (!root.empty()) return root + "/home";
    // An elevated copy works for the user who started it, as an elevated program shares the
    // user's own settings on the original system.
    if (const auto invoker = InvokingUser()) return invoker->home;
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
        case KnownFolder::AppData:
            path = UserFolder("XDG_DATA_HOME", ".local/share");
            if (path.empty()) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            break;
        case KnownFolder::Temp: {
            path = Env("TEMP");
            if (path.empty()) path = Env("TMPDIR");
            if (path.empty()) path = root.empty() ? "/tmp" : root + "/tmp";
            break;
        }
    }
    path = StripTrailingSlashes(path);
    if (create && !CreateFolderTree(path, kSharedFolderMode)) return std::nullopt;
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
    return UserFolder("XDG_CONFIG_HOME", ".config");
}

std::string RuntimeFolder() {
    const std::string root = SandboxRoot();
    if (!root.empty()) return root + "/run";
    // The invoking user's session, not the variable the user handed us.
    if (const auto invoker = InvokingUser()) {
        const std::string session = SessionRuntimeFolder(*invoker);
        return session.empty() ? std::string("/tmp") : session;
    }
    std::string runtime = Env("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string("/tmp") : StripTrailingSlashes(runtime);
}

}  // namespace zavro::platform
