/*
 * Shared helpers that turn a failure or cancel into the final state and status, and call the
 * caller's progress function without letting it throw.
 */
#include "update/UpdateProgress.h"

#include "update/QuorlFailure.h"

namespace zavro::update {

int32_t FailedUpdateState() {
    return LastQuorlFailure().kind == QUORL_FAILURE_CANCELLED ? QUORL_STATE_FAILED
                                                              : QUORL_STATE_UPDATE_FAILED;
}

void CancelledByCaller(uint32_t* status) {
    RecordQuorlFailure(QUORL_FAILURE_CANCELLED, {}, "the update was cancelled");
    *status = 200;
}

bool CallUpdateProgress(QuorlProgressCallback progress, void* userData, int32_t state, int32_t total,
                        uint32_t current) {
    int32_t flag = 1;
    try {
        // The flag is passed by address but its value afterwards is not read.
        return progress(userData, u"", state, total, current, &flag) != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace zavro::update
