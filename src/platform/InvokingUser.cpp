/*
 * Finds the ordinary user a root process works for, and builds what that user's programs need.
 * InvokingUser reads the uid from PKEXEC_UID or SUDO_UID through StartingUid and ParseUid, and
 * fills a UserAccount from the password and group databases in LookUpAccount. In a sandbox it
 * swaps the home for R/home unless that folder is root's. SessionRuntimeFolder and
 * DesktopEnvironment then take such an account. Both check ownership with lstat, so a link
 * standing at a folder's name does not count as the account's folder.
 */
#include "platform/InvokingUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/KnownFolders.h"

namespace zavro::platform {

namespace {

// What a program at the user's desktop needs from the session that started us: the display, the
// session's bus, the language, and the sandbox and service bus the program belongs to.
constexpr const char* kDesktopVariables[] = {
    "DISPLAY",     "XAUTHORITY",      "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
    "LANG",        "LANGUAGE",        "LC_ALL",          "LC_MESSAGES",
    "LC_CTYPE",    "LC_COLLATE",      "LC_TIME",         "LC_NUMERIC",
    "LC_MONETARY", "QT_QPA_PLATFORM", "ZAVRO_ROOT",      "ZAVRO_SERVICE_BUS"};

std::optional<uid_t> ParseUid(const char* text) {
    // Rejects null, empty and trailing text, a leading minus (strtoul would wrap "-1" to a huge
    // value) and the all-ones id. So "1000" parses, while "1000x", "-5" and " " fail.
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || text[0] == '-' || value > static_cast<uid_t>(-2))
        return std::nullopt;
    return static_cast<uid_t>(value);
}

// The uid pkexec or sudo recorded for the user who started us.
std::optional<uid_t> StartingUid() {
    // A set PKEXEC_UID wins outright: if it does not parse, SUDO_UID is not consulted.
    if (const char* pkexec = std::getenv("PKEXEC_UID"); pkexec && *pkexec) return ParseUid(pkexec);
    return ParseUid(std::getenv("SUDO_UID"));
}

std::optional<UserAccount> LookUpAccount(uid_t uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit; 16384 bytes is used then.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    UserAccount account;
    account.uid = entry.pw_uid;
    account.gid = entry.pw_gid;
    account.name = entry.pw_name ? entry.pw_name : "";
    account.home = entry.pw_dir ? entry.pw_dir : "";
    while (account.home.size() > 1 && account.home.back() == '/') account.home.pop_back();
    account.shell = entry.pw_shell && *entry.pw_shell ? entry.pw_shell : "/bin/sh";

    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // getgrouplist returns -1 when the array is too small and sets count to the number needed; the
    // array grows to that plus 32 and the call repeats.
    while (::getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count) + 32);
        count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<size_t>(count));
    account.groups = std::move(groups);
    return account;
}

bool BelongsToRoot(const std::string& path) {
    struct stat st {};
    // True also when the path is missing, so a missing R/home counts as root's, as InvokingUser
    // needs.
    return ::lstat(path.c_str(), &st) != 0 || st.st_uid == 0;
}

bool IsFolderOf(const std::string& path, uid_t uid) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

}  // namespace

std::optional<UserAccount> InvokingUser() {
    if (::geteuid() != 0) return std::nullopt;
    const std::optional<uid_t> uid = StartingUid();
    // A uid of 0, and below an entry whose own uid is 0, both mean root started us for itself.
    if (!uid || *uid == 0) return std::nullopt;
    std::optional<UserAccount> account = LookUpAccount(*uid);
    if (!account || account->uid == 0 || account->name.empty()) return std::nullopt;
    if (const std::string root = SandboxRoot(); !root.empty()) {
        account->home = root + "/home";
        if (BelongsToRoot(account->home)) return std::nullopt;
    }
    return account;
}

std::string SessionRuntimeFolder(const UserAccount& account) {
    const std::string folder = "/run/user/" + std::to_string(account.uid);
    return IsFolderOf(folder, account.uid) ? folder : std::string();
}

std::vector<std::string> DesktopEnvironment(const UserAccount& account) {
    std::vector<std::string> environment = {
        "HOME=" + account.home,
        "USER=" + account.name,
        "LOGNAME=" + account.name,
        "SHELL=" + account.shell,
    };
    const char* path = std::getenv("PATH");
    environment.push_back(std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    for (const char* name : kDesktopVariables) {
        if (const char* value = std::getenv(name); value && *value)
            environment.push_back(std::string(name) + "=" + value);
    }
    // The session's own runtime folder; one carried here only when it is the account's (under sudo
    // it may well be root's).
    std::string runtime = SessionRuntimeFolder(account);
    if (const char* carried = std::getenv("XDG_RUNTIME_DIR"); runtime.empty() && carried)
        runtime = IsFolderOf(carried, account.uid) ? carried : "";
    if (!runtime.empty()) environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    return environment;
}

}  // namespace zavro::platform
