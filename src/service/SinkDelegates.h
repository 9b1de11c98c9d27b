#pragma once
// The sink objects the client exports on the bus for the service's events. Each forwards every
// event to its implementation (SinkImplementations.h) and answers S_OK; an implementation that
// throws is logged and the service still gets S_OK. Events arrive as incoming calls on the
// thread that created the sink, while it runs its event loop.
//
// Sinks are reference counted (not atomically: one thread); the last Release takes the object
// off the bus and deletes it, after the event being delivered, if any, has returned. While a
// sink lives it holds the current CServerModule.

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

#include "platform/HResult.h"
#include "service/SinkImplementations.h"

class CSinkDelegateBase : public QObject {
    Q_OBJECT
public:
    ~CSinkDelegateBase() override;

    uint32_t AddRef() { return ++m_nRefCount; }
    uint32_t Release();
    // The D-Bus path the sink is exported at, handed to the source's Advise.
    const std::string& Path() const { return m_strPath; }

    // Exports the object on the service's bus; a failing HRESULT when it cannot.
    zavro::platform::HRESULT ExportOnBus();

protected:
    CSinkDelegateBase();

    // Keeps the sink alive while an event is delivered.
    class DeliveryGuard {
    public:
        explicit DeliveryGuard(CSinkDelegateBase& sink) : m_sink(sink) {
            m_sink.AddRef();
            ++m_sink.m_nDeliveries;
        }
        ~DeliveryGuard() {
            // Released while still counted as delivering, so a last release defers the delete.
            m_sink.Release();
            --m_sink.m_nDeliveries;
        }

    private:
        CSinkDelegateBase& m_sink;
    };

    // Runs the implementation's handler inside a catch-all; logs "Caught an exception in the
    // sink." with the method as context.
    template <class Handler>
    static void Deliver(const char* context, Handler&& handler) {
        try {
            handler();
        } catch (...) {
            LogSinkException(context);
        }
    }

private:
    static void LogSinkException(const char* context);

    uint32_t m_nRefCount = 0;
    int m_nDeliveries = 0;
    std::string m_strPath;
};

class CTQScanControlEventsSinkDelegate : public CSinkDelegateBase {
    Q_OBJECT
public:
    using Impl = ITQScanControlEventsSinkImpl;
    static constexpr const char* kCouplerContext =
        "TGenericSinkCoupler<class _com_ptr_t<class _com_IIID<struct ITQScanControl,&struct __s_GUID const "
        "_GUID_bbed8229_eb89_4853_b66a_391da146cece> >,struct _GUID const CLSID_TQScanControl,struct _GUID "
        "const "
        "IID__ITQScanControlEvents,class CTQScanControlEventsSinkDelegate,struct "
        "ITQScanControlEventsSinkImpl>";

    // A new exported sink with no reference taken yet.
    static zavro::platform::HRESULT CreateInstance(CTQScanControlEventsSinkDelegate** sink);

    Impl* m_pImpl = nullptr;

    // The event methods; every one answers S_OK.
    zavro::platform::HRESULT raw_ScanProgressStateCB(int32_t state, int32_t flag);
    zavro::platform::HRESULT raw_ScanProgressDetailsCB(int32_t v0, int32_t v1, int32_t v2, int32_t v3,
                                                       int32_t v4, int32_t v5, int32_t v6, int32_t v7);
    zavro::platform::HRESULT raw_ScanProgressDetailsCB_Ex(const int32_t (&values)[19]);
    zavro::platform::HRESULT raw_CleanerProgressCB(int32_t v0, int32_t v1, int32_t v2, int32_t v3,
                                                   int32_t v4);
    zavro::platform::HRESULT raw_ScanControlConfigChangeCB();

    // Called by the generated adaptor for the incoming D-Bus calls.
    void ScanProgressStateCB(int state, bool flag);
    void ScanProgressDetailsCB(int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7);
    void ScanProgressDetailsCB_Ex(int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8,
                                  int v9, int v10, int v11, int v12, int v13, int v14, int v15, int v16,
                                  int v17, int v18);
    void CleanerProgressCB(int v0, int v1, int v2, int v3, int v4);
    void ScanControlConfigChangeCB();
};

class CTQThreatDefinitionsEventsSinkDelegate : public CSinkDelegateBase {
    Q_OBJECT
public:
    using Impl = ITQThreatDefinitionsEventsSinkImpl;
    static constexpr const char* kCouplerContext =
        "TGenericSinkCoupler<class _com_ptr_t<class _com_IIID<struct ITQThreatDefinitions,&struct __s_GUID "
        "const "
        "_GUID_e426c725_b8ce_406a_9171_f59471f9600b> >,struct _GUID const CLSID_TQThreatDefinitions,struct "
        "_GUID "
        "const IID__ITQThreatDefinitionsEvents,class CTQThreatDefinitionsEventsSinkDelegate,struct "
        "ITQThreatDefinitionsEventsSinkImpl>";

    static zavro::platform::HRESULT CreateInstance(CTQThreatDefinitionsEventsSinkDelegate** sink);

    Impl* m_pImpl = nullptr;

    zavro::platform::HRESULT raw_ThreatDefMergeCB(int32_t reserved, int32_t status, int32_t count,
                                                  int32_t index);
    zavro::platform::HRESULT raw_ThreatDefinitionsConfigChangeCB();
    // E_POINTER for a null flag; otherwise the implementation is asked with a local flag preset
    // to false, and *flag becomes true only when it set that.
    zavro::platform::HRESULT raw_ThreatDefinitionsPreUpdateCB(bool* flag);

    void ThreatDefMergeCB(int reserved, int status, int count, int index);
    void ThreatDefinitionsConfigChangeCB();
    bool ThreatDefinitionsPreUpdateCB();
};
