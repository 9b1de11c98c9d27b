#pragma once
// The status numbers the product service sends with its events (ThreatDefMergeCB of
// com.ostrel.TQAM.ThreatDefinitionsEvents, ScanProgressStateCB of com.ostrel.TQAM.ScanControlEvents)
// and its clients compare against. Both sides take them from here.

#include <cstdint>

namespace zavro::service::status {

// ThreatDefMergeCB's status.
inline constexpr int32_t kMergeProgress = 0;      // a package is being applied (count, index)
inline constexpr int32_t kMergeRefused = 1;       // the package does not apply, or a client held it back
inline constexpr int32_t kMergeComplete = 2;      // the definitions were applied
inline constexpr int32_t kMergeNothingNewer = 3;  // the definitions were up to date already
inline constexpr int32_t kMergeCopyFailed = 6;    // the new definitions could not be put in place
inline constexpr int32_t kMergeFailed = 99;       // any other failure

// ScanProgressStateCB's state. The service sends the first four; the others are the scanner's
// further states that a client must understand.
inline constexpr int32_t kScanStarting = 0;
inline constexpr int32_t kScanFailed = 10;
inline constexpr int32_t kScanFinished = 107;
inline constexpr int32_t kScanScanning = 108;
inline constexpr int32_t kScanLastSetupState = 7;  // 0 to 7: the scan is being set up
inline constexpr int32_t kScanStillRunningStates[] = {kScanScanning, 109, 114, 117, 118};
inline constexpr int32_t kScanSucceededStates[] = {kScanFinished, 111};

// A scanner state after which more states follow.
constexpr bool ScanStillRunning(int32_t state) {
    if (state >= kScanStarting && state <= kScanLastSetupState) return true;
    for (int32_t running : kScanStillRunningStates)
        if (state == running) return true;
    return false;
}

// A final scanner state of a scan that succeeded.
constexpr bool ScanSucceeded(int32_t state) {
    for (int32_t succeeded : kScanSucceededStates)
        if (state == succeeded) return true;
    return false;
}

}  // namespace zavro::service::status
