#include "service/ComError.h"

namespace zavro::service {

using namespace zavro::platform;

QDBusMessage HResultErrorReply(const QDBusMessage& call, HRESULT hr, const QString& text) {
    return call.createErrorReply(QString::fromLatin1(kHResultErrorName),
                                 QString::fromStdString(HResultText(hr)) + QStringLiteral(": ") + text);
}

HRESULT HResultFromCallError(const QDBusError& error, qint64 elapsedMs, int timeoutMs) {
    switch (error.type()) {
        case QDBusError::NoError:
            return S_OK;
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            // The bus says so when the service left without answering; a call that ran out of
            // time is told apart by the clock (the library's timer may end it a little early).
            if (error.message().contains(QLatin1String("recipient disconnected"))) return RPC_E_DISCONNECTED;
            return elapsedMs * 10 >= static_cast<qint64>(timeoutMs) * 9 ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
        case QDBusError::ServiceUnknown:
            // The process the object was bound to has gone.
            return RPC_E_DISCONNECTED;
        case QDBusError::Disconnected:
        case QDBusError::NoServer:
        case QDBusError::NoNetwork:
        case QDBusError::AddressInUse:
            return RPC_S_SERVER_UNAVAILABLE;
        case QDBusError::UnknownObject:
            return CO_E_SERVER_EXEC_FAILURE;
        case QDBusError::UnknownInterface:
            return E_NOINTERFACE;
        case QDBusError::UnknownMethod:
            return E_NOTIMPL;
        case QDBusError::InvalidArgs:
        case QDBusError::InvalidSignature:
            return E_INVALIDARG;
        case QDBusError::AccessDenied:
            return E_ACCESSDENIED;
        case QDBusError::NoMemory:
            return E_OUTOFMEMORY;
        default:
            break;
    }
    HRESULT hr;
    if (error.name() == QLatin1String(kHResultErrorName) &&
        ParseHResultText(error.message().toStdString(), hr) && FAILED(hr))
        return hr;
    return E_FAIL;
}

}  // namespace zavro::service
