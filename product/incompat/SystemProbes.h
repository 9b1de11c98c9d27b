#pragma once
// What the incompatibility library looks at on the machine: installed Debian packages, running
// processes, files. Under ZAVRO_ROOT the package database and the files are the sandbox's.

#include <set>
#include <string>

namespace incompat {

// Names of the packages the dpkg status file lists as installed; empty when it cannot be read.
std::set<std::string> InstalledPackages();

// Command names (as /proc/PID/comm gives them, at most 15 characters) and program file names
// (argv[0] without its folder) of the running processes.
std::set<std::string> RunningProcessNames();

// True when a running process is called name (command names are compared cut to 15 characters).
bool IsProcessRunning(const std::set<std::string>& running, const std::string& name);

// True when the file or folder exists (inside the sandbox when there is one).
bool PathExists(const std::string& path);

}  // namespace incompat
