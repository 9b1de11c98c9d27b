#pragma once
// The scan of the running processes (scan kind 2): every process's executable, with "deep"
// also every file it has mapped, and the configured paths when they are enabled. Each item is
// read through a checksum (unless the configuration turns checksums off), so unreadable items
// are found and counted; an item the scan's limits leave alone (ScanFileReader.h) is counted as
// skipped and reported with why. Runs on its own thread; knows nothing of the bus.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ScanLimits.h"

struct ScanOptions {
    bool processes = true;
    bool deep = false;
    bool checksums = true;
    bool recursive = false;
    std::vector<std::string> paths;     // scanned when the configuration enables them
    std::vector<std::string> excluded;  // never scanned
    uint32_t detailIntervalMs = 250;    // at most one progress report per interval
    ReadLimits limits;                  // how much of one file is read
};

// The options of the scan kind's ScanSetting in a scan configuration; a document without one
// (or one that does not read) scans the processes only.
ScanOptions ScanOptionsFromConfig(const std::u16string& scanConfig, uint32_t kind);

struct ScanProgress {
    int32_t processesScanned = 0;
    int32_t processesTotal = 0;
    int32_t modulesScanned = 0;
    int32_t filesScanned = 0;
    int32_t unreadable = 0;
    int32_t skipped = 0;
    int32_t percent = 0;
    int32_t elapsedSeconds = 0;
    int32_t currentPid = 0;
};

struct ScanObserver {
    // Called at most once per interval and once at the end.
    std::function<void(const ScanProgress&)> progress;
    // Called for every item left alone: the item's path and why.
    std::function<void(const std::string& path, const std::string& why)> skipped;
};

// Scans, calling the observer on the scanning thread. False when the process table cannot be
// read or stop was set (also in the middle of a file).
bool RunProcessScan(const ScanOptions& options, const ScanObserver& observer, const std::atomic<bool>& stop,
                    ScanProgress& result);
