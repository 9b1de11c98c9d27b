#pragma once
// What the incompatibility library looks at on the machine: installed Debian packages, running
// processes, files. Under ZAVRO_ROOT the package database and the files are the sandbox's; the
// processes are the machine's.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace incompat {

// Names of the packages the dpkg status file lists as installed; empty when it cannot be read.
std::set<std::string> InstalledPackages();

struct RunningProcess {
    pid_t pid = 0;
    std::string commandName;  // /proc/PID/comm: at most 15 characters
    std::string programName;  // argv[0] without its folder
    uid_t realUid = 0;
    uid_t effectiveUid = 0;
    // The program file the process runs (/proc/PID/exe), without the " (deleted)" the system adds
    // once the file was replaced or removed; empty when it cannot be read, and then programFileError
    // holds the reason (an errno value).
    std::string programFile;
    int programFileError = 0;
};

// The running processes whose ids and names can be read; a process that ends while it is looked
// at is left out.
std::vector<RunningProcess> RunningProcesses();

// True when the process is called name: by its program file name, or by its command name (compared
// cut to the system's 15 characters).
bool IsProcessCalled(const RunningProcess& process, const std::string& name);

// True when the file or folder exists (inside the sandbox when there is one).
bool PathExists(const std::string& path);

}  // namespace incompat
