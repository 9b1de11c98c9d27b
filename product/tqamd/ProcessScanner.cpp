/*
 * Builds ScanOptions from the scan configuration and runs the scan against /proc. RunProcessScan
 * first reads each process's executable, and with deep also its mapped files, then walks the
 * configured paths. Every item passes through one CScanFileReader and one seen set, so a file
 * shared by many processes is read once. Progress goes to the observer through a throttled report,
 * and the stop flag is checked between items.
 */
#include "ProcessScanner.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ScanFileReader.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only entries whose whole name is a positive number are processes; names such as "self" or "."
// leave end on a non-digit and are skipped.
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

// The files a process has mapped (its libraries and the like).
std::set<std::string> MappedFiles(int32_t pid) {
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        // A maps line holds its path from the first slash on. Anonymous mappings such as the heap
        // have no slash, and a library mapped in several segments appears only once in the set.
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
    // Zero keeps the default of 250 ms.
    if (config.ScanDetailCBIntervalMS() > 0) options.detailIntervalMs = config.ScanDetailCBIntervalMS();
    for (const auto& item : config.ScanSettings().ScanSetting().items()) {
        const TqXmlScanConfig::CScanSetting& setting = *item;
        // Only the first ScanSetting of the asked kind counts; without one, the defaults scan the
        // processes only.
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

bool RunProcessScan(const ScanOptions& options, const ScanObserver& observer, const std::atomic<bool>& stop,
                    ScanProgress& result) {
    const Clock::time_point start = Clock::now();
    // Set an hour in the past, so the first report(false) is sent at once instead of after a full
    // interval.
    Clock::time_point lastReport = start - std::chrono::hours(1);
    result = ScanProgress{};
    auto report = [&](bool force) {
        Clock::time_point now = Clock::now();
        if (!force && now - lastReport < std::chrono::milliseconds(options.detailIntervalMs)) return;
        lastReport = now;
        result.elapsedSeconds =
            static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
        // With 3 of 12 processes done the percent is 25; with no processes (process scanning off)
        // it is 100.
        result.percent = result.processesTotal ? result.processesScanned * 100 / result.processesTotal : 100;
        observer.progress(result);
    };
    CScanFileReader reader(options.limits, options.checksums, stop);
    // Reads one item (opened as source, named as name); false when the scan was stopped meanwhile.
    auto scanItem = [&](const std::string& source, const std::string& name) {
        const ReadVerdict verdict = reader.Read(source);
        switch (verdict.result) {
            case ReadResult::Read:
                break;
            case ReadResult::Unreadable:
                ++result.unreadable;
                break;
            case ReadResult::Skipped:
                ++result.skipped;
                observer.skipped(name, verdict.why);
                break;
            case ReadResult::Stopped:
                return false;
        }
        return true;
    };

    std::vector<int32_t> pids;
    if (options.processes) {
        pids = ProcessIds();
        // An empty list, as when /proc cannot be opened, fails the scan.
        if (pids.empty()) return false;
    }
    result.processesTotal = static_cast<int32_t>(pids.size());
    // Holds every path already read, executables and mapped files alike, so each file is read once
    // per scan however many processes use it; modulesScanned counts only the mapped files actually
    // read.
    std::set<std::string> seen;
    for (int32_t pid : pids) {
        if (stop) return false;
        result.currentPid = pid;
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        std::error_code error;
        std::string exe = std::filesystem::read_symlink(link, error).string();
        // Kernel threads have no executable; a process that ended meanwhile is simply counted.
        // The program is read through the process's own link: its path may name another file
        // by now.
        if (!error && !Excluded(exe, options.excluded) && seen.insert(exe).second && !scanItem(link, exe))
            return false;
        if (options.deep) {
            for (const std::string& file : MappedFiles(pid)) {
                if (stop) return false;
                if (Excluded(file, options.excluded) || !seen.insert(file).second) continue;
                ++result.modulesScanned;
                if (!scanItem(file, file)) return false;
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
            scanItem(path.string(), path.string());  // a stop shows in the flag below
            report(false);
        };
        if (std::filesystem::is_directory(root, error)) {
            // A folder that changes while it is walked ends the walk, never the service.
            auto visit = [&](auto iterator) {
                // A failed step ends this walk through error. The error is cleared after each
                // entry, so one entry that cannot be examined does not end the walk.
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
        // Checked after each root because scanFile ignores the result of scanItem.
        if (stop) return false;
    }
    // Forced, so the final counts are reported even within the interval of the last report.
    report(true);
    return true;
}
