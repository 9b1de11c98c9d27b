#pragma once
// HRESULTs across D-Bus. A service refuses a call with the error kHResultErrorName whose
// message starts with the HRESULT as 0x%08X; the client turns that, and every failure of the
// bus itself, into the HRESULT a component client would see.

#include <QDBusError>
#include <QDBusMessage>
#include <QString>

#include "platform/HResult.h"

namespace zavro::service {

using zavro::platform::HRESULT;

inline constexpr const char* kHResultErrorName = "com.ostrel.TQAM.Error.HResult";

// The error reply that carries hr ("0x%08X: text").
QDBusMessage HResultErrorReply(const QDBusMessage& call, HRESULT hr, const QString& text);

// What the caller of a finished call sees. elapsedMs against timeoutMs tells a call that ran
// out of time (RPC_E_TIMEOUT) from a service that went away without answering
// (RPC_E_DISCONNECTED).
HRESULT HResultFromCallError(const QDBusError& error, qint64 elapsedMs, int timeoutMs);

}  // namespace zavro::service
