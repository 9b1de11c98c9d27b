#include "platform/Apartment.h"

#include <atomic>

namespace zavro::platform {

namespace {
thread_local int t_initCount = 0;
std::atomic<unsigned> g_messagePendingDelay{5000};
}  // namespace

HRESULT OleInitialize() {
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    if (t_initCount > 0) --t_initCount;
}

void SetMessagePendingDelay(unsigned milliseconds) {
    g_messagePendingDelay = milliseconds;
}

unsigned MessagePendingDelay() {
    return g_messagePendingDelay;
}

}  // namespace zavro::platform
