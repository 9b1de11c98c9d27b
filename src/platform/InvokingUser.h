#pragma once
// The ordinary user on whose behalf a root process works: the one who started it through pkexec
// (PKEXEC_UID) or sudo (SUDO_UID). Such a process keeps that user's log, registry hive, autostart
// entry and lock in that user's folders, and starts the user's own programs (the product's window,
// the browser) as that user. Everything about the account comes from the password and group
// databases, never from variables the user sets (HOME, XDG_*).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zavro::platform {

struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;           // in a sandbox, R/home
    std::string shell;          // the login shell of the password database
    std::vector<gid_t> groups;  // every group of the account, its own group included
};

// The invoking user: when this process really runs as root and PKEXEC_UID (else SUDO_UID) names
// an account other than root in the password database. Inside a ZAVRO_ROOT sandbox R/home stands
// for that user's home, and only counts as the user's once it is no longer root's own: while it is
// missing or belongs to root, root works there for itself, as a sandbox made by root expects.
std::optional<UserAccount> InvokingUser();

// The account's per-session runtime folder (/run/user/<uid>) when it exists and belongs to the
// account; empty otherwise.
std::string SessionRuntimeFolder(const UserAccount& account);

// The environment of a program started for the account at its desktop ("NAME=value"): its own
// HOME, USER, LOGNAME and SHELL, this process's PATH, and what reaches the user's display, session
// and language (DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, LANG, LC_*, ...) as carried
// here, plus the sandbox the program belongs to. Nothing else of root's own environment.
std::vector<std::string> DesktopEnvironment(const UserAccount& account);

}  // namespace zavro::platform
