/*
 * Keeps the connection to the product service. Connect creates one remote object per service class
 * in a fixed order and keeps all of them or none, and IsConnectionAlive probes the service object.
 * SynchronizeOurConnectionState compares the connected flag with the bus and the probe, reconnects
 * or disconnects, and then notifies observers once. CServerConnectionInstance sets up the thread's
 * apartment and publishes itself through a global that the static accessors read.
 */
#include "service/ServerConnection.h"

#include <algorithm>
#include <exception>

#include "log/ClientLog.h"
#include "platform/Apartment.h"
#include "service/ServiceExistsEvent.h"

using namespace zavro::platform;

namespace {

// Set by each instance's constructor and cleared by its destructor; the static accessors and
// Current() read it.
CServerConnectionInstance* g_instance = nullptr;

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kNoInstance = "Failed to get the ServerConnection instance.";

// Creates one object; the first failing step's HRESULT, as creation, running and the
// interface query would report it.
template <class T>
HRESULT CreateOne(const ComClass& cls, std::shared_ptr<T>& member) {
    // Logs each creation's HRESULT so a failed Connect shows which class stopped the chain.
    HRESULT hr = CreateInstance(cls, member);
    ClientLog(LOG_LEVEL_TRACE, kSystem, "CServerConnection::Connect", "CreateInstance(%s) returned 0x%08X",
              cls.clsidName, static_cast<uint32_t>(hr));
    return hr;
}

// Skips an empty pointer, so repeated Disconnect calls log only real releases; if releasing
// throws, the pointer is still left empty.
template <class T>
void ReleaseOne(std::shared_ptr<T>& member, const char* name) {
    if (!member) return;
    try {
        member.reset();
        ClientLog(LOG_LEVEL_TRACE, kSystem, "CServerConnection::Disconnect", "Released %s", name);
    } catch (...) {
        member = nullptr;
    }
}

}  // namespace

CServerConnection::CServerConnection() = default;

CServerConnection::~CServerConnection() {
    try {
        Disconnect();
    } catch (...) {
    }
}

// Releases whatever is held first, then creates the classes in order; the && chain stops at the
// first result other than S_OK, and nothing later is attempted.
bool CServerConnection::Connect() {
    Disconnect();
    try {
        // The service object first: nothing else is tried when the service does not run.
        if (CreateOne(CLSID_TQService, m_pService) == S_OK &&
            CreateOne(CLSID_TQActiveProtection, m_pActiveProtection) == S_OK &&
            CreateOne(CLSID_TQScanControl, m_pScanControl) == S_OK &&
            CreateOne(CLSID_TQSoftwareUpdates, m_pSoftwareUpdates) == S_OK &&
            CreateOne(CLSID_TQThreatDefinitions, m_pThreatDefinitions) == S_OK &&
            CreateOne(CLSID_TQEmailAV, m_pEmailAV) == S_OK &&
            CreateOne(CLSID_TQFirewall, m_pFirewall) == S_OK &&
            CreateOne(CLSID_TQWebFilter, m_pFirewallWebFilter) == S_OK &&
            CreateOne(CLSID_TQHIPS, m_pHIPS) == S_OK)
            return true;
    } catch (...) {
    }
    // A partial connection is never kept: objects made before the failing one are released.
    Disconnect();
    return false;
}

void CServerConnection::Disconnect() {
    ReleaseOne(m_pService, "ITQService");
    ReleaseOne(m_pActiveProtection, "ITQActiveProtection");
    ReleaseOne(m_pScanControl, "ITQScanControl");
    ReleaseOne(m_pSoftwareUpdates, "ITQSoftwareUpdates");
    ReleaseOne(m_pThreatDefinitions, "ITQThreatDefinitions");
    ReleaseOne(m_pEmailAV, "ITQEmailAV");
    ReleaseOne(m_pFirewall, "ITQFirewall");
    ReleaseOne(m_pFirewallWebFilter, "ITQFirewallWebFilter");
    ReleaseOne(m_pHIPS, "ITQHIPS");
}

// Only S_OK counts; no service object, any other HRESULT or an exception means not alive.
bool CServerConnection::IsConnectionAlive() {
    if (!m_pService) return false;
    try {
        int32_t state = 2;
        return m_pService->IsAlive(state) == S_OK;
    } catch (...) {
        return false;
    }
}

// First drops a connection that is marked connected but whose service name lost its owner or whose
// probe failed, then tries to connect when not alive. Example: marked connected and the service
// restarted; the first step disconnects and sets the flag false, the second reconnects and sets it
// true, and observers are told once, with true.
void CServerConnection::SynchronizeOurConnectionState(bool force) {
    constexpr const char* kContext = "CServerConnection::SynchronizeOurConnectionState";
    bool changed = false;
    if (m_bConnected && (!OpenTQAMServiceExistsEvent() || !IsConnectionAlive())) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "The connection to the TQAM service has failed.  Disconnect the smart pointers and tell "
                  "observers about the transition.");
        Disconnect();
        m_bConnected = false;
        changed = true;
    }
    // After the first step released the objects this is false, so a lost connection is retried at
    // once.
    if (!IsConnectionAlive()) {
        if (force || OpenTQAMServiceExistsEvent()) {
            ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                      "The connection to the TQAM service is NOT alive, but the service is alive.  Try to "
                      "connect.");
            Connect();
            if (IsConnectionAlive()) {
                ClientLog(
                    LOG_LEVEL_TRACE, kSystem, kContext,
                    "Our connection to the TQAM service is now alive.  Tell observers about the transition.");
                m_bConnected = true;
                changed = true;
            } else {
                // Objects that were made but do not answer are not kept: a later synchronisation
                // would find them alive and never mark the connection as such.
                Disconnect();
            }
        }
    }
    // One notification per call, carrying the flag's final value.
    if (changed) NotifyObservers();
}

void CServerConnection::NotifyObservers() {
    for (IServerConnectionStateChange* observer : m_lstObservers)
        if (observer) observer->OnConnectionStateChange(m_bConnected);
}

bool CServerConnection::SubscribeStateChanges(IServerConnectionStateChange* observer) {
    if (!observer) return false;
    try {
        // push_back may throw on allocation; both that and a full list give false.
        if (m_lstObservers.size() >= m_lstObservers.max_size()) return false;
        m_lstObservers.push_back(observer);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CServerConnection::UnsubscribeStateChanges(IServerConnectionStateChange* observer) {
    // std::list::remove erases every equal entry, so duplicates from repeated subscription all go.
    m_lstObservers.remove(observer);
    return true;
}

void CServerConnection::SynchronizeConnectionState(bool force) {
    if (CServerConnectionInstance* instance = CServerConnectionInstance::Current()) {
        instance->SynchronizeOurConnectionState(force);
        return;
    }
    ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::SynchronizeConnectionState", "%s", kNoInstance);
}

// Each accessor returns a copy of the current instance's shared pointer, which keeps that object
// alive for the caller even if the instance disconnects meanwhile.
#define ZAVRO_ACCESSOR(Type, Member)                                                                         \
    Type##Ptr CServerConnection::Type##Interface() {                                                         \
        CServerConnectionInstance* instance = CServerConnectionInstance::Current();                          \
        if (!instance) {                                                                                     \
            ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::" #Type "Interface", "%s", kNoInstance); \
            throw CServerConnectionException();                                                              \
        }                                                                                                    \
        return instance->Member;                                                                             \
    }
ZAVRO_ACCESSOR(ITQService, m_pService)
ZAVRO_ACCESSOR(ITQActiveProtection, m_pActiveProtection)
ZAVRO_ACCESSOR(ITQScanControl, m_pScanControl)
ZAVRO_ACCESSOR(ITQSoftwareUpdates, m_pSoftwareUpdates)
ZAVRO_ACCESSOR(ITQThreatDefinitions, m_pThreatDefinitions)
ZAVRO_ACCESSOR(ITQEmailAV, m_pEmailAV)
ZAVRO_ACCESSOR(ITQFirewall, m_pFirewall)
#undef ZAVRO_ACCESSOR

CServerConnectionInstance::CServerConnectionInstance() {
    // The apartment comes before the first synchronisation because CreateRemoteObject fails with
    // CO_E_NOTINITIALIZED on a thread where IsApartmentInitialized() is false.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ClientLog(LOG_LEVEL_TRACE, kSystem, "CServerConnectionInstance::CServerConnectionInstance",
              "CoInitializeEx(0, COINIT_APARTMENTTHREADED) returned hr=0x%08X.", static_cast<uint32_t>(hr));
    m_bComInitialized = SUCCEEDED(hr);
    g_instance = this;
    SynchronizeOurConnectionState(true);
}

CServerConnectionInstance::~CServerConnectionInstance() {
    // Stops being current before releasing, so accessors called afterwards throw instead of
    // reading this object; observers are not told of this disconnect.
    g_instance = nullptr;
    Disconnect();
    if (m_bComInitialized) {
        CoUninitialize();
        m_bComInitialized = false;
    }
}

CServerConnectionInstance* CServerConnectionInstance::Current() {
    return g_instance;
}
