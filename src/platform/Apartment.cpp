/*
 * Emulates per-thread apartment initialisation with a thread-local counter: the first initialise
 * on a thread returns S_OK, later ones S_FALSE, and each uninitialise lowers the count. The
 * message-pending delay is one atomic value shared by all threads.
 */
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

HRESULT CoInitializeEx(void* reserved, uint32_t model) {
    // Bad arguments are refused before the per-thread count changes.
    if (reserved || (model != COINIT_APARTMENTTHREADED && model != 0)) return E_INVALIDARG;
    return OleInitialize();
}

void CoUninitialize() {
    OleUninitialize();
}

bool IsApartmentInitialized() {
    return t_initCount > 0;
}

void SetMessagePendingDelay(unsigned milliseconds) {
    g_messagePendingDelay = milliseconds;
}

unsigned MessagePendingDelay() {
    return g_messagePendingDelay;
}

}  // namespace zavro::platform
