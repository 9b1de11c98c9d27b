#include "update/UpdateProgress.h"

namespace zavro::update {

int32_t FailedUpdateState(uint32_t status) {
    if (status == 200) return QUORL_STATE_FAILED;
    if (status == 503) return QUORL_STATE_NO_UPDATE;
    return QUORL_STATE_UPDATE_FAILED;
}

bool CallUpdateProgress(QuorlProgressCallback progress, void* userData, int32_t state, int32_t total,
                        uint32_t current) {
    int32_t flag = 1;
    try {
        return progress(userData, u"", state, total, current, &flag) != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace zavro::update
