#pragma once
// What the user is told, and the exit status, when the elevated copy of the installer could not be
// started: a dismissed password dialog is the user's choice (1602), anything else a failure (1603).

#include <cstdint>
#include <string>

namespace zavro::app {

struct ElevationFailure {
    uint32_t exitCode = 0;  // 1602 or 1603
    std::string text;       // in the thread's user-interface language, for a message box or a line
};

// error as the elevation reports it (ERROR_CANCELLED, ERROR_NOT_AUTHENTICATED, ERROR_FILE_NOT_FOUND
// for a missing pkexec, or another system error); why, when not empty, says more than the error.
ElevationFailure DescribeElevationFailure(uint32_t error, const std::string& why);

}  // namespace zavro::app
