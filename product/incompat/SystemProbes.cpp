#include "SystemProbes.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/DebianPackages.h"
#include "platform/KnownFolders.h"

namespace incompat {

namespace {

constexpr size_t kCommandNameChars = 15;

std::string Sandboxed(const std::string& path) {
    return zavro::platform::SandboxRoot() + path;
}

}  // namespace

std::set<std::string> InstalledPackages() {
    return zavro::platform::InstalledDebianPackages();
}

std::set<std::string> RunningProcessNames() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        std::string comm;
        std::ifstream commFile(entry.path() / "comm");
        if (std::getline(commFile, comm) && !comm.empty()) names.insert(comm);
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string argv0;
        if (std::getline(cmdline, argv0, '\0') && !argv0.empty()) {
            names.insert(argv0.substr(argv0.find_last_of('/') + 1));
        }
    }
    return names;
}

bool IsProcessRunning(const std::set<std::string>& running, const std::string& name) {
    return running.count(name) > 0 ||
           (name.size() > kCommandNameChars && running.count(name.substr(0, kCommandNameChars)) > 0);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(Sandboxed(path).c_str(), &st) == 0;
}

}  // namespace incompat
