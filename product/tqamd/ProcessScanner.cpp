#include "ProcessScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<int32_t> ProcessIds() {
    std::vector<int32_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (end && *end == '\0' && pid > 0) pids.push_back(static_cast<int32_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

// Reads the whole file through an FNV-1a checksum; false when it cannot be read. Only regular
// files are read: the paths come from other users' processes and folders, and a FIFO or a
// device put in a file's place would never end (or never answer) a read.
bool ReadThrough(const std::string& path, bool checksum) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && checksum) {
        uint64_t hash = 1469598103934665603ull;
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            for (ssize_t i = 0; i < got; ++i)
                hash = (hash ^ static_cast<uint8_t>(buffer[i])) * 1099511628211ull;
        }
        ok = got == 0;
    }
    ::close(fd);
    return ok;
}

// The files a process has mapped (its libraries and the like).
std::set<std::string> MappedFiles(int32_t pid) {
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos)
            files.insert(line.substr(slash));
    }
    return files;
}

bool Excluded(const std::string& path, const std::vector<std::string>& excluded) {
    for (const std::string& prefix : excluded)
        if (!prefix.empty() && path.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

ScanOptions ScanOptionsFromConfig(const std::u16string& scanConfig, uint32_t kind) {
    ScanOptions options;
    TqXmlScanConfig::CScanConfig config;
    if (scanConfig.empty() || !lmx::Deserialize(scanConfig, config)) return options;
    if (config.ScanDetailCBIntervalMS() > 0) options.detailIntervalMs = config.ScanDetailCBIntervalMS();
    for (const auto& item : config.ScanSettings().ScanSetting().items()) {
        const TqXmlScanConfig::CScanSetting& setting = *item;
        if (setting.ScanType() != kind) continue;
        options.processes = setting.TQCS_OPT_SCAN_PROCESSES();
        options.deep = setting.TQCS_OPT_SCAN_PROCESSES_DEEP();
        options.checksums = !setting.TQCS_OPT_SCAN_DONT_CALC_CHECKSUM();
        options.recursive = setting.TQCS_OPT_RECURSIVE_FILE_SCAN();
        if (setting.PathsToScanEnabled())
            for (const auto& path : setting.PathsToScan().Paths().items())
                options.paths.push_back(path->Path());
        for (const auto& path : setting.PathsToExclude().Paths().items())
            options.excluded.push_back(path->Path());
        break;
    }
    return options;
}

bool RunProcessScan(const ScanOptions& options, const std::function<void(const ScanProgress&)>& progress,
                    const std::atomic<bool>& stop, ScanProgress& result) {
    const Clock::time_point start = Clock::now();
    Clock::time_point lastReport = start - std::chrono::hours(1);
    result = ScanProgress{};
    auto report = [&](bool force) {
        Clock::time_point now = Clock::now();
        if (!force && now - lastReport < std::chrono::milliseconds(options.detailIntervalMs)) return;
        lastReport = now;
        result.elapsedSeconds =
            static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
        result.percent = result.processesTotal ? result.processesScanned * 100 / result.processesTotal : 100;
        progress(result);
    };

    std::vector<int32_t> pids;
    if (options.processes) {
        pids = ProcessIds();
        if (pids.empty()) return false;
    }
    result.processesTotal = static_cast<int32_t>(pids.size());
    std::set<std::string> seen;
    for (int32_t pid : pids) {
        if (stop) return false;
        result.currentPid = pid;
        std::error_code error;
        std::string exe =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
        // Kernel threads have no executable; a process that ended meanwhile is simply counted.
        if (!error && !Excluded(exe, options.excluded) && seen.insert(exe).second &&
            !ReadThrough(exe, options.checksums))
            ++result.unreadable;
        if (options.deep) {
            for (const std::string& file : MappedFiles(pid)) {
                if (stop) return false;
                if (Excluded(file, options.excluded) || !seen.insert(file).second) continue;
                ++result.modulesScanned;
                if (!ReadThrough(file, options.checksums)) ++result.unreadable;
            }
        }
        ++result.processesScanned;
        report(false);
    }
    result.currentPid = 0;
    for (const std::string& root : options.paths) {
        std::error_code error;
        auto scanFile = [&](const std::filesystem::path& path) {
            if (Excluded(path.string(), options.excluded)) return;
            ++result.filesScanned;
            if (!ReadThrough(path.string(), options.checksums)) ++result.unreadable;
            report(false);
        };
        if (std::filesystem::is_directory(root, error)) {
            // A folder that changes while it is walked ends the walk, never the service.
            auto visit = [&](auto iterator) {
                for (; !error && iterator != decltype(iterator)(); iterator.increment(error)) {
                    if (stop) return;
                    if (iterator->is_regular_file(error)) scanFile(iterator->path());
                    error.clear();
                }
            };
            auto options_ = std::filesystem::directory_options::skip_permission_denied;
            if (options.recursive)
                visit(std::filesystem::recursive_directory_iterator(root, options_, error));
            else
                visit(std::filesystem::directory_iterator(root, options_, error));
        } else if (std::filesystem::is_regular_file(root, error)) {
            scanFile(root);
        }
        if (stop) return false;
    }
    report(true);
    return true;
}
