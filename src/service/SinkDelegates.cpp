/*
 * Implements the exported event sinks: creating and exporting them on the bus, a hand-made
 * reference count, and forwarding each event to its implementation. An incoming D-Bus call reaches
 * a public method through the generated adaptor. That method takes a DeliveryGuard and calls the
 * matching raw_ method, which answers S_OK at once when no implementation is attached and
 * otherwise runs the handler through Deliver. The coupler sets and clears m_pImpl; this code only
 * reads it. The guard and Release work together, so a sink that loses its last reference during a
 * delivery leaves the bus at once but is deleted only after control returns to the event loop.
 */
#include "service/SinkDelegates.h"

#include <QDBusConnection>
#include <string>

#include "ScanControlEventsAdaptor.h"
#include "ThreatDefinitionsEventsAdaptor.h"
#include "log/ClientLog.h"
#include "service/ComBus.h"
#include "service/ServerModule.h"

using namespace zavro::platform;

namespace {

// Numbers the sink paths in this process: Sink1, Sink2, and so on. Each export attempt that
// reaches registration uses up a number, whether it succeeds or fails, so numbers are never
// reused.
uint32_t g_nextSinkNumber = 1;

template <class Delegate, class Adaptor>
HRESULT CreateSink(Delegate** sink) {
    // The out pointer is cleared first, so on any later failure the caller sees null.
    if (!sink) return E_POINTER;
    *sink = nullptr;
    auto* delegate = new Delegate();
    // The adaptor is given the delegate, and ExportOnBus registers with ExportAdaptors, so the bus
    // sees the adaptor's methods at the delegate's path.
    new Adaptor(delegate);
    HRESULT hr = delegate->ExportOnBus();
    if (FAILED(hr)) {
        // The reference count is still zero and no path was stored, so a plain delete is enough;
        // the destructor still undoes the constructor's module Lock.
        delete delegate;
        return hr;
    }
    *sink = delegate;
    // No reference is taken here; the caller must AddRef before any Release, as the coupler does.
    return S_OK;
}

}  // namespace

CSinkDelegateBase::CSinkDelegateBase() {
    if (CServerModule* module = CServerModule::Current()) module->Lock();
}

CSinkDelegateBase::~CSinkDelegateBase() {
    // The path is still set only when the object is deleted without a last Release, because
    // Release clears it after unregistering; this check keeps the path from being unregistered
    // twice.
    if (!m_strPath.empty()) zavro::service::ServiceBus().unregisterObject(QString::fromStdString(m_strPath));
    if (CServerModule* module = CServerModule::Current()) module->Unlock();
}

uint32_t CSinkDelegateBase::Release() {
    uint32_t count = --m_nRefCount;
    if (count == 0) {
        // Off the bus at once, so nothing more is delivered; the object itself goes when the
        // delivery under way (if any) has returned into the event loop.
        if (!m_strPath.empty()) {
            zavro::service::ServiceBus().unregisterObject(QString::fromStdString(m_strPath));
            m_strPath.clear();
        }
        // Example: the coupler's reference plus a DeliveryGuard make a count of 2. If the handler
        // unadvises, the coupler's Release leaves 1. The guard's Release then reaches 0 while
        // m_nDeliveries is still 1, so deleteLater is used and the guard's following decrement
        // still touches a live object.
        if (m_nDeliveries > 0)
            deleteLater();
        else
            delete this;
    }
    return count;
}

HRESULT CSinkDelegateBase::ExportOnBus() {
    QDBusConnection bus = zavro::service::ServiceBus();
    // Checked before a number is taken, so an unconnected bus uses up no path number.
    if (!bus.isConnected()) return RPC_S_SERVER_UNAVAILABLE;
    std::string path = "/com/ostrel/TQAM/Client/Sink" + std::to_string(g_nextSinkNumber++);
    if (!bus.registerObject(QString::fromStdString(path), this, QDBusConnection::ExportAdaptors))
        return E_FAIL;
    // Stored only after registration succeeds; an empty path means the sink is not exported, which
    // Release and the destructor test.
    m_strPath = path;
    return S_OK;
}

void CSinkDelegateBase::LogSinkException(const char* context) {
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", context, "Caught an exception in the sink.");
}

// ---- scan events -----------------------------------------------------------------------------

HRESULT CTQScanControlEventsSinkDelegate::CreateInstance(CTQScanControlEventsSinkDelegate** sink) {
    return CreateSink<CTQScanControlEventsSinkDelegate, ScanControlEventsAdaptor>(sink);
}

// Stringizes the method name: ZAVRO_SCAN_CONTEXT(CleanerProgressCB) gives
// CTQScanControlEventsSinkDelegate::raw_CleanerProgressCB.
#define ZAVRO_SCAN_CONTEXT(Method) "CTQScanControlEventsSinkDelegate::raw_" #Method

HRESULT CTQScanControlEventsSinkDelegate::raw_ScanProgressStateCB(int32_t state, int32_t flag) {
    // Null until the coupler's advise succeeds and again after Unadvise, so events outside that
    // window are answered without calling anything.
    if (!m_pImpl) return S_OK;
    // Any nonzero flag from the bus becomes true.
    Deliver(ZAVRO_SCAN_CONTEXT(ScanProgressStateCB), [&] { m_pImpl->ScanProgressStateCB(state, flag != 0); });
    return S_OK;
}

HRESULT CTQScanControlEventsSinkDelegate::raw_ScanProgressDetailsCB(int32_t v0, int32_t v1, int32_t v2,
                                                                    int32_t v3, int32_t v4, int32_t v5,
                                                                    int32_t v6, int32_t v7) {
    if (!m_pImpl) return S_OK;
    Deliver(ZAVRO_SCAN_CONTEXT(ScanProgressDetailsCB),
            [&] { m_pImpl->ScanProgressDetailsCB(v0, v1, v2, v3, v4, v5, v6, v7); });
    return S_OK;
}

HRESULT CTQScanControlEventsSinkDelegate::raw_ScanProgressDetailsCB_Ex(const int32_t (&values)[19]) {
    if (!m_pImpl) return S_OK;
    Deliver(ZAVRO_SCAN_CONTEXT(ScanProgressDetailsCB_Ex), [&] { m_pImpl->ScanProgressDetailsCB_Ex(values); });
    return S_OK;
}

HRESULT CTQScanControlEventsSinkDelegate::raw_CleanerProgressCB(int32_t v0, int32_t v1, int32_t v2,
                                                                int32_t v3, int32_t v4) {
    if (!m_pImpl) return S_OK;
    Deliver(ZAVRO_SCAN_CONTEXT(CleanerProgressCB), [&] { m_pImpl->CleanerProgressCB(v0, v1, v2, v3, v4); });
    return S_OK;
}

HRESULT CTQScanControlEventsSinkDelegate::raw_ScanControlConfigChangeCB() {
    if (!m_pImpl) return S_OK;
    Deliver(ZAVRO_SCAN_CONTEXT(ScanControlConfigChangeCB), [&] { m_pImpl->ScanControlConfigChangeCB(); });
    return S_OK;
}

#undef ZAVRO_SCAN_CONTEXT

void CTQScanControlEventsSinkDelegate::ScanProgressStateCB(int state, bool flag) {
    // Holds the sink for the whole call; without the guard, a handler that makes the coupler
    // unadvise could delete the object while raw_ScanProgressStateCB is still running.
    DeliveryGuard guard(*this);
    raw_ScanProgressStateCB(state, flag ? 1 : 0);
}

void CTQScanControlEventsSinkDelegate::ScanProgressDetailsCB(int v0, int v1, int v2, int v3, int v4, int v5,
                                                             int v6, int v7) {
    DeliveryGuard guard(*this);
    raw_ScanProgressDetailsCB(v0, v1, v2, v3, v4, v5, v6, v7);
}

void CTQScanControlEventsSinkDelegate::ScanProgressDetailsCB_Ex(int v0, int v1, int v2, int v3, int v4,
                                                                int v5, int v6, int v7, int v8, int v9,
                                                                int v10, int v11, int v12, int v13, int v14,
                                                                int v15, int v16, int v17, int v18) {
    DeliveryGuard guard(*this);
    // Packs the arguments in call order, so values[0] is v0 and values[18] is v18.
    const int32_t values[19] = {v0,  v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8, v9,
                                v10, v11, v12, v13, v14, v15, v16, v17, v18};
    raw_ScanProgressDetailsCB_Ex(values);
}

void CTQScanControlEventsSinkDelegate::CleanerProgressCB(int v0, int v1, int v2, int v3, int v4) {
    DeliveryGuard guard(*this);
    raw_CleanerProgressCB(v0, v1, v2, v3, v4);
}

void CTQScanControlEventsSinkDelegate::ScanControlConfigChangeCB() {
    DeliveryGuard guard(*this);
    raw_ScanControlConfigChangeCB();
}

// ---- threat-definition events ------------------------------------------------------------------

HRESULT CTQThreatDefinitionsEventsSinkDelegate::CreateInstance(
    CTQThreatDefinitionsEventsSinkDelegate** sink) {
    return CreateSink<CTQThreatDefinitionsEventsSinkDelegate, ThreatDefinitionsEventsAdaptor>(sink);
}

HRESULT CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefMergeCB(int32_t reserved, int32_t status,
                                                                     int32_t count, int32_t index) {
    if (!m_pImpl) return S_OK;
    Deliver("CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefMergeCB",
            [&] { m_pImpl->ThreatDefMergeCB(reserved, status, count, index); });
    return S_OK;
}

HRESULT CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefinitionsConfigChangeCB() {
    if (!m_pImpl) return S_OK;
    Deliver("CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefinitionsConfigChangeCB",
            [&] { m_pImpl->ThreatDefinitionsConfigChangeCB(); });
    return S_OK;
}

HRESULT CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefinitionsPreUpdateCB(bool* flag) {
    if (!flag) return E_POINTER;
    if (!m_pImpl) return S_OK;
    bool local = false;
    Deliver("CTQThreatDefinitionsEventsSinkDelegate::raw_ThreatDefinitionsPreUpdateCB",
            [&] { m_pImpl->ThreatDefinitionsPreUpdateCB(&local); });
    // Only ever sets *flag and never clears it, so a caller's preset true stays true.
    if (local) *flag = true;
    return S_OK;
}

void CTQThreatDefinitionsEventsSinkDelegate::ThreatDefMergeCB(int reserved, int status, int count,
                                                              int index) {
    DeliveryGuard guard(*this);
    raw_ThreatDefMergeCB(reserved, status, count, index);
}

void CTQThreatDefinitionsEventsSinkDelegate::ThreatDefinitionsConfigChangeCB() {
    DeliveryGuard guard(*this);
    raw_ThreatDefinitionsConfigChangeCB();
}

bool CTQThreatDefinitionsEventsSinkDelegate::ThreatDefinitionsPreUpdateCB() {
    DeliveryGuard guard(*this);
    // Starts false, so the reply is false and the update goes ahead when no implementation is
    // attached, or when it leaves the flag alone or throws before setting it.
    bool flag = false;
    raw_ThreatDefinitionsPreUpdateCB(&flag);
    return flag;
}
