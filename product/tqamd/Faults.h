#pragma once
// Faults the tests inject into tqamd, read from TQAMD_FAULTS and from the file named by
// TQAMD_FAULTS_FILE (read again at every call, so a test can change them while tqamd runs).
// Both are test switches (platform/TestSwitches.h): without a sandbox they change nothing.
// Items are separated by ";" or new lines; a method is named Object.Method (Service.IsAlive):
//
//   fail:Object.Method=0x80004005   the call is refused with that HRESULT
//   delay:Object.Method=1500        the answer comes that many milliseconds late
//   hang:Object.Method              the call is never answered (the caller's time-out ends it)
//   exit-during:scan                tqamd exits (status 3) in the middle of a scan
//   exit-during:merge               ... in the middle of a definitions merge
//   hang-during:scan                the scan hangs as in a read that never returns (neither its
//                                   stop flag nor a signal ends it)
//
// "hang:Service.IsAlive" keeps the name while no longer answering the liveness call.

#include <map>
#include <set>
#include <string>

#include "platform/HResult.h"

struct FaultPlan {
    std::map<std::string, zavro::platform::HRESULT> fail;
    std::map<std::string, int> delayMs;
    std::set<std::string> hang;
    std::set<std::string> exitDuring;
    std::set<std::string> hangDuring;
};

// The faults in force now. Malformed items are ignored (and logged once each).
FaultPlan CurrentFaults();
