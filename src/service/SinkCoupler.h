#pragma once
// Ties an event sink to its source on the service and keeps it tied across reconnections:
// Advise exports a sink, hands it to the source and remembers the implementation; the coupler
// observes the connection (ServerConnection.h), advising again when the service is back and
// dropping the dead source when it is lost. Events reach the implementation only between a
// successful Advise and Unadvise. Nothing here throws; every failure is logged and is false.
//
//   CScanSinkCoupler    scan events (ScanControl), ITQScanControlEventsSinkImpl
//   CDefsSinkCoupler    threat-definition events (ThreatDefinitions), ITQThreatDefinitionsEventsSinkImpl

#include <cstdint>
#include <string>

#include "log/ClientLog.h"
#include "service/ServerConnection.h"
#include "service/SinkDelegates.h"

template <class SourcePtr, SourcePtr (*GetSource)(), class Delegate>
class TGenericSinkCoupler : public IServerConnectionStateChange {
public:
    using Impl = typename Delegate::Impl;

    TGenericSinkCoupler() = default;
    TGenericSinkCoupler(const TGenericSinkCoupler&) = delete;
    TGenericSinkCoupler& operator=(const TGenericSinkCoupler&) = delete;

    ~TGenericSinkCoupler() override {
        Unadvise();
        const std::string context = Context("::~TGenericSinkCoupler");
        if (CServerConnectionInstance* instance = CServerConnectionInstance::Current()) {
            if (instance->UnsubscribeStateChanges(this))
                ClientLog(LOG_LEVEL_TRACE, kSystem, context.c_str(),
                          "Successfully unsubscribed from ServerConnection state changes.");
            else
                ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                          "Failed to unsubscribe from ServerConnection state changes.");
        } else {
            ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::UnsubscribeStateChanges",
                      "Failed to get the ServerConnection instance.");
            ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                      "Failed to unsubscribe from ServerConnection state changes.");
        }
    }

    // Advises a new sink on the source. A null impl re-uses the remembered one. The first advise
    // with an implementation subscribes to connection changes, so a failed advise is retried
    // when the connection comes (back) up.
    bool Advise(Impl* impl) {
        const std::string context = Context("::Advise");
        if (impl) {
            if (!m_pImpl) Subscribe(context);
            m_pImpl = impl;
        }
        SourcePtr source;
        try {
            source = GetSource();
        } catch (...) {
            ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                      "Caught an exception while trying to advise the source of our sink.");
            return false;
        }
        if (!source) {
            ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                      "There is no connection to the TQAM service.  Not advising.");
            return false;
        }
        // A second advise replaces the first: two live sinks would deliver every event twice.
        if (m_pSink) Unadvise();
        HRESULT hr = Delegate::CreateInstance(&m_pSink);
        if (zavro::platform::FAILED(hr)) {
            ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                      "CreateInstance(IUnknown sink delegate class) failed and returned 0x%08X",
                      static_cast<uint32_t>(hr));
            m_pSink = nullptr;
            return false;
        }
        m_pSink->AddRef();
        bool ok = false;
        hr = source->Advise(m_pSink->Path(), m_dwCookie);
        if (zavro::platform::SUCCEEDED(hr)) {
            m_pSource = source;
            ok = true;
            // Only now: nothing reaches the implementation before the advise has succeeded.
            m_pSink->m_pImpl = m_pImpl;
        } else {
            ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(), "AtlAdvise() failed and returned 0x%08X",
                      static_cast<uint32_t>(hr));
        }
        if (!ok) {
            m_pSink->Release();
            m_pSink = nullptr;
        }
        return ok;
    }

    // Ends the advise; true when the source confirmed it. The implementation stays remembered.
    bool Unadvise() {
        const std::string context = Context("::Unadvise");
        bool ok = false;
        // Events still in flight are dropped from here on.
        if (m_pSink) m_pSink->m_pImpl = nullptr;
        if (m_pSource) {
            try {
                HRESULT hr = m_pSource->Unadvise(m_dwCookie);
                if (zavro::platform::SUCCEEDED(hr))
                    ok = true;
                else
                    ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                              "AtlUnadvise(sink delegate class) failed and returned 0x%08X",
                              static_cast<uint32_t>(hr));
            } catch (...) {
                ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                          "Caught an exception while trying to unadvise our sink from the source.");
            }
            m_pSource = nullptr;
        }
        m_dwCookie = 0;
        if (m_pSink) {
            m_pSink->Release();
            m_pSink = nullptr;
        }
        return ok;
    }

    void OnConnectionStateChange(bool connected) override {
        if (connected) {
            if (m_pImpl) Advise(m_pImpl);
            return;
        }
        // No unadvise call on a dead connection.
        m_pSource = nullptr;
        Unadvise();
    }

    bool IsAdvised() const { return m_pSource != nullptr; }

private:
    static constexpr const char* kSystem = "InstallZAVRO";

    static std::string Context(const char* member) { return std::string(Delegate::kCouplerContext) + member; }

    void Subscribe(const std::string& context) {
        CServerConnectionInstance* instance = CServerConnectionInstance::Current();
        if (!instance) {
            ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::SubscribeStateChanges",
                      "Failed to get the ServerConnection instance.");
        } else if (instance->SubscribeStateChanges(this)) {
            ClientLog(LOG_LEVEL_VERBOSE, kSystem, context.c_str(),
                      "Successfully subscribed to ServerConnection state changes.");
            return;
        }
        ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                  "Failed to subscribe to ServerConnection state changes.");
    }

    Delegate* m_pSink = nullptr;
    SourcePtr m_pSource;
    Impl* m_pImpl = nullptr;
    uint32_t m_dwCookie = 0;
};

using CScanSinkCoupler = TGenericSinkCoupler<ITQScanControlPtr, &CServerConnection::ITQScanControlInterface,
                                             CTQScanControlEventsSinkDelegate>;
using CDefsSinkCoupler =
    TGenericSinkCoupler<ITQThreatDefinitionsPtr, &CServerConnection::ITQThreatDefinitionsInterface,
                        CTQThreatDefinitionsEventsSinkDelegate>;
