#pragma once
// Why the calling thread's last update operation failed: the first cause met on the way, kept
// per thread (an operation runs synchronously on the thread that asked for it) and forgotten at
// the start of the next operation. Callers tell their users from it; the log has the details.

#include <quorl/quorl.h>

#include <cstdint>
#include <string>

namespace zavro::update {

struct QuorlFailure {
    int32_t kind = QUORL_FAILURE_NONE;  // one of the QUORL_FAILURE_* values
    uint32_t httpStatus = 0;            // the final HTTP status, for QUORL_FAILURE_HTTP_STATUS
    uint32_t retryAfterSeconds = 0;     // the wait the service asked for (Retry-After), 0 when none
    std::string target;                 // what failed: a host, an address, a URL, a file or folder
    std::string text;                   // the cause in plain words
};

// Starts an operation: nothing failed yet (the transfer's record is forgotten too).
void ForgetQuorlFailure();

// Keeps the cause unless one was kept already in this operation: the first cause is the one that
// explains the others.
void RecordQuorlFailure(int32_t kind, std::string target, std::string text);

// Keeps the cause of the request that just failed, as the transfer recorded it; a request that
// failed without a transfer record (refused before it was sent) becomes QUORL_FAILURE_OTHER with
// the text given.
void RecordTransferCause(const std::string& fallbackTarget, const std::string& fallbackText);

QuorlFailure LastQuorlFailure();

}  // namespace zavro::update
