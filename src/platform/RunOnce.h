#pragma once
// Programs to run once at the user's next logon: command lines kept as values of the user's
// RunOnce key, and the XDG autostart entry that starts zavro-runonce at logon to run them.
//
//   HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce     one REG_SZ value per program
//   $XDG_CONFIG_HOME/autostart/zavro-runonce.desktop           (R/home/.config/... in the sandbox)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zavro::platform {

inline constexpr const char* kRunOnceKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The autostart entry's path.
std::string RunOnceAutostartPath();

// Writes the autostart entry (atomically) so that the next logon runs runnerPath, within the same
// sandbox when there is one. ERROR_SUCCESS or the system error.
uint32_t InstallRunOnceAutostart(const std::string& runnerPath);

// Deletes the autostart entry; ERROR_SUCCESS also when there was none.
uint32_t RemoveRunOnceAutostart();

// An Exec value of a desktop entry for the arguments, quoted and escaped as the format requires.
std::string DesktopExecLine(const std::vector<std::string>& arguments);

struct RunOnceResult {
    uint32_t started = 0;
    uint32_t failed = 0;
};

// Runs every value of the user's RunOnce key once: each value is deleted before its program starts
// (so a program that fails, or brings the session down, does not run again), its command line is
// expanded (REG_EXPAND_SZ) and started. report(name, commandLine, error) is told of each value.
// When the key holds no value afterwards, the autostart entry is removed.
RunOnceResult RunPendingRunOnce(
    const std::function<void(const std::string&, const std::string&, uint32_t)>& report);

}  // namespace zavro::platform
