#pragma once
// Per-thread initialisation of the component runtime through which the product service is
// reached. The first call on a thread returns S_OK, later ones S_FALSE; each successful call
// is balanced by one Uninitialize.

#include "platform/HResult.h"

namespace zavro::platform {

HRESULT OleInitialize();
void OleUninitialize();

// How long a call into another component may stay unanswered before the user is bothered (ms).
void SetMessagePendingDelay(unsigned milliseconds);
unsigned MessagePendingDelay();

}  // namespace zavro::platform
