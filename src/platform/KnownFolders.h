#pragma once
// Well-known folders, and the sandbox that moves every one of them under ZAVRO_ROOT.
//
// Without ZAVRO_ROOT:                 With ZAVRO_ROOT=R:
//   ProgramFiles   /opt                 R/opt
//   CommonAppData  /var/lib             R/var/lib
//   AppData        $XDG_DATA_HOME or    R/home/.local/share
//                  ~/.local/share
//
// A root process working for the user who started it (see InvokingUser.h) uses that user's
// folders: the home from the password database, XDG_DATA_HOME and XDG_CONFIG_HOME only where they
// lie inside it, and the user's session runtime folder.
//   Windows        /usr                 R/usr
//   Temp           $TEMP, $TMPDIR, /tmp $TEMP, $TMPDIR, R/tmp

#include <optional>
#include <string>

namespace zavro::platform {

enum class KnownFolder { ProgramFiles, CommonAppData, AppData, Windows, Temp };

// The sandbox root (ZAVRO_ROOT), empty when the program works on the real system.
std::string SandboxRoot();

// The user's home folder: R/home in the sandbox, else $HOME or the password database's entry; for an
// elevated copy, the home of the user who started it.
std::string HomeFolder();

// The folder's path, without a trailing separator. With create, the folder is made when missing
// (mode 0755, as are the missing folders above it).
// Empty when it cannot be determined (or, with create, cannot be made); the last error tells why.
std::optional<std::string> KnownFolderPath(KnownFolder folder, bool create = false);

// Where the registry hives live: the machine hive below CommonAppData, the user hive below AppData.
std::string MachineHiveFolder();
std::string UserHiveFolder();

// The user's configuration folder: R/home/.config in the sandbox, else $XDG_CONFIG_HOME or ~/.config;
// empty when there is no home.
std::string UserConfigFolder();

// Per-session folder for lock files: R/run in the sandbox, else $XDG_RUNTIME_DIR or /tmp; for an
// elevated copy, the invoking user's /run/user/<uid> or /tmp.
std::string RuntimeFolder();

}  // namespace zavro::platform
