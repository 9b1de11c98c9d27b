#pragma once
// Per-thread initialisation of the component runtime through which the product service is
// reached. The first call on a thread returns S_OK, later ones S_FALSE; each successful call
// is balanced by one Uninitialize.

#include <cstdint>

#include "platform/HResult.h"

namespace zavro::platform {

HRESULT OleInitialize();
void OleUninitialize();

// The same per-thread count as OleInitialize: a thread that has initialised OLE gets S_FALSE.
inline constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
HRESULT CoInitializeEx(void* reserved, uint32_t model);
void CoUninitialize();
// True while the calling thread holds at least one successful initialisation.
bool IsApartmentInitialized();

// How long a call into another component may stay unanswered before the user is bothered (ms).
void SetMessagePendingDelay(unsigned milliseconds);
unsigned MessagePendingDelay();

}  // namespace zavro::platform
