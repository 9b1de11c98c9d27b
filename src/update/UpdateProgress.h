#pragma once
// Progress calls shared by the threat-definition and firewall-definition updates.

#include <quorl/quorl.h>

#include <cstdint>

namespace zavro::update {

// The final state of a failed update, read from its kept cause: 2 after a cancel, 7 otherwise (a
// service that did not answer, 503 included, is a failure, not "nothing newer").
int32_t FailedUpdateState();

// Ends an update because the progress function cancelled it: the cause is kept and the status
// output becomes 200, as callers of the definition updates expect.
void CancelledByCaller(uint32_t* status);

// Calls the progress function (which must not be null) with an empty text, the state, the two
// counts and a flag of 1; true when it lets the update go on. A function that throws cancels.
bool CallUpdateProgress(QuorlProgressCallback progress, void* userData, int32_t state, int32_t total = 0,
                        uint32_t current = 0);

}  // namespace zavro::update
