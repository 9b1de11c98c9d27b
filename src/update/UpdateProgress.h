#pragma once
// Progress calls shared by the threat-definition and firewall-definition updates.

#include <quorl/quorl.h>

#include <cstdint>

namespace zavro::update {

// The final state of a failed update, read from its status output: 2 after a cancel (200),
// 4 when the service was unavailable (503), 7 otherwise.
int32_t FailedUpdateState(uint32_t status);

// Calls the progress function (which must not be null) with an empty text, the state, the two
// counts and a flag of 1; true when it lets the update go on. A function that throws cancels.
bool CallUpdateProgress(QuorlProgressCallback progress, void* userData, int32_t state, int32_t total = 0,
                        uint32_t current = 0);

}  // namespace zavro::update
