#pragma once
// The entry that runs the installer once at the next logon, on its finish page, after the restart
// the product installer asked for.

#include <string>

namespace zavro::wizard {

// The command the entry runs: the installer's path (the former maker's folder name replaced by the
// current one, as an update renames that folder), " /Finish", and " /u" in update mode.
std::string RestartContinuationCommand(const std::string& programPath, bool updateMode);

// Writes the command under HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\RunOnce",
// named by the application title; true when it was written.
bool WriteRestartContinuation(const std::string& programPath, bool updateMode);

}  // namespace zavro::wizard
