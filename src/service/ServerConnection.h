#pragma once
// The connection to the product service: one created object per service class, whether the
// connection is alive, and the observers told when it comes up or goes down.
//
// CServerConnectionInstance is the process-wide current connection that every service
// operation (ClientUtils.h) uses; there is at most one, the one constructed last. Everything
// here runs on the thread that created the instance, which must run a Qt event loop for the
// service's events to arrive (they come in as calls to the sink objects).

#include <list>
#include <string>

#include "service/ServerModule.h"
#include "service/ServiceInterfaces.h"

// Told synchronously, on the connection's thread, when the connection has just become alive
// (true) or has just been lost (false). Must not subscribe or unsubscribe while being told.
class IServerConnectionStateChange {
public:
    virtual ~IServerConnectionStateChange() = default;
    virtual void OnConnectionStateChange(bool connected) = 0;
};

// Thrown by the interface accessors when no current instance exists.
class CServerConnectionException {};

class CServerConnection {
public:
    CServerConnection();
    virtual ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    // Creates every object of the service; false (and nothing held) when one cannot be made.
    bool Connect();
    // Releases the objects; the connected flag stays as it is.
    void Disconnect();
    // Whether the service object answers its liveness call with S_OK.
    bool IsConnectionAlive();
    // Brings the connected flag in line with the service and tells the observers of a change.
    // Without force, a service whose name has no owner is not even tried.
    void SynchronizeOurConnectionState(bool force);

    // A null observer is refused; the same observer may be added twice.
    bool SubscribeStateChanges(IServerConnectionStateChange* observer);
    // Removes every entry of the observer; always true.
    bool UnsubscribeStateChanges(IServerConnectionStateChange* observer);

    bool IsConnected() const { return m_bConnected; }

    // The current instance's synchronisation; only a log record when there is none.
    static void SynchronizeConnectionState(bool force);

    // The current instance's objects, null while not connected. Without a current instance
    // they log and throw CServerConnectionException.
    static ITQServicePtr ITQServiceInterface();
    static ITQActiveProtectionPtr ITQActiveProtectionInterface();
    static ITQScanControlPtr ITQScanControlInterface();
    static ITQSoftwareUpdatesPtr ITQSoftwareUpdatesInterface();
    static ITQThreatDefinitionsPtr ITQThreatDefinitionsInterface();
    static ITQEmailAVPtr ITQEmailAVInterface();
    static ITQFirewallPtr ITQFirewallInterface();

protected:
    CServerModule m_Module;
    bool m_bConnected = false;
    std::list<IServerConnectionStateChange*> m_lstObservers;
    ITQServicePtr m_pService;
    ITQActiveProtectionPtr m_pActiveProtection;
    ITQScanControlPtr m_pScanControl;
    ITQSoftwareUpdatesPtr m_pSoftwareUpdates;
    ITQThreatDefinitionsPtr m_pThreatDefinitions;
    ITQEmailAVPtr m_pEmailAV;
    ITQFirewallPtr m_pFirewall;
    ITQFirewallWebFilterPtr m_pFirewallWebFilter;
    ITQHIPSPtr m_pHIPS;

private:
    void NotifyObservers();
};

class CServerConnectionInstance : public CServerConnection {
public:
    // Initialises the apartment of this thread, becomes the current instance and connects when
    // the service runs.
    CServerConnectionInstance();
    ~CServerConnectionInstance() override;

    // The current instance, null when there is none.
    static CServerConnectionInstance* Current();

private:
    bool m_bComInitialized = false;
};
