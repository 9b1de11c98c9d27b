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
            // Qt reports its own time-out as NoReply too; only the clock tells them apart.
            return elapsedMs + 100 >= timeoutMs ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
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
