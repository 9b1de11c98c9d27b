/*
 * Reads the machine's state for the incompatibility checks: the set of installed packages, a
 * snapshot of /proc with each process's ids, names and program file, and whether paths exist. The
 * processes always come from the machine's /proc, while paths are looked up under SandboxRoot.
 */
#include "SystemProbes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/DebianPackages.h"
#include "platform/KnownFolders.h"

namespace incompat {

namespace {

// /proc/PID/comm holds at most 15 characters, so longer names are compared cut to this.
constexpr size_t kCommandNameChars = 15;
constexpr std::string_view kDeletedSuffix = " (deleted)";

std::string Sandboxed(const std::string& path) {
    return zavro::platform::SandboxRoot() + path;
}

// The real and effective user ids of the "Uid:" line of /proc/PID/status.
bool ReadUids(const std::filesystem::path& folder, RunningProcess& process) {
    std::ifstream status(folder / "status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind from position 0 tests only whether the line starts with "Uid:".
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream ids(line.substr(4));
        // The line lists the real, effective, saved and file-system ids; only the first two are
        // read, and if they do not parse the process is skipped.
        return static_cast<bool>(ids >> process.realUid >> process.effectiveUid);
    }
    return false;
}

void ReadProgramFile(const std::filesystem::path& folder, RunningProcess& process) {
    std::error_code ec;
    // Reading another account's exe link without rights fails, typically with EACCES or EPERM; the
    // errno value is kept for JudgeProcess.
    std::string file = std::filesystem::read_symlink(folder / "exe", ec).string();
    if (ec) {
        process.programFileError = ec.value();
        return;
    }
    // A program replaced by a package upgrade (or removed) keeps running from the old file, which
    // the system shows under its former path with this suffix.
    if (file.size() > kDeletedSuffix.size() && file.ends_with(kDeletedSuffix)) {
        file.resize(file.size() - kDeletedSuffix.size());
    }
    process.programFile = file;
}

}  // namespace

std::set<std::string> InstalledPackages() {
    return zavro::platform::InstalledDebianPackages();
}

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only entries starting with a digit are processes; the others are /proc's own files.
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        RunningProcess process;
        const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), process.pid);
        // The whole name must parse, so an entry such as "12abc" is skipped.
        if (error != std::errc() || end != pid.data() + pid.size()) continue;
        // A process that ended since the listing has no status left and is skipped.
        if (!ReadUids(entry.path(), process)) continue;
        std::ifstream commFile(entry.path() / "comm");
        std::getline(commFile, process.commandName);
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string argv0;
        // The command line's arguments are NUL-separated; the first is argv[0]. When the command
        // line is empty, programName stays "".
        if (std::getline(cmdline, argv0, '\0'))
            process.programName = argv0.substr(argv0.find_last_of('/') + 1);
        ReadProgramFile(entry.path(), process);
        processes.push_back(std::move(process));
    }
    return processes;
}

bool IsProcessCalled(const RunningProcess& process, const std::string& name) {
    if (name.empty()) return false;
    return process.programName == name || process.commandName == name ||
           (name.size() > kCommandNameChars && process.commandName == name.substr(0, kCommandNameChars));
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link pointing nowhere still counts as present.
    return ::lstat(Sandboxed(path).c_str(), &st) == 0;
}

}  // namespace incompat
