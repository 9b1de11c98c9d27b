#pragma once
// How much of one file the scan reads before it moves on: a file larger than maxBytes, or one
// whose reading takes longer than maxTime, is skipped with a record of why, so that no single
// file (a sparse file of terabytes, a file that trickles in) holds the scan. The test switches
// TQAMD_SCAN_FILE_MAX_BYTES and TQAMD_SCAN_FILE_MAX_MS (platform/TestSwitches.h) set smaller or
// larger limits for tests.

#include <chrono>
#include <cstdint>

struct ReadLimits {
    uint64_t maxBytes = uint64_t{512} << 20;
    std::chrono::milliseconds maxTime{20000};
};

// The limits in force: the defaults above, with each test switch that is set and a whole number
// in its place (one that is not is logged and ignored).
ReadLimits ScanReadLimits();
