/*
 * Defines the service classes and implements each interface method as one proxy call through
 * RemoteObject::Invoke, which waits for the reply within the call's timeout. Four helpers cover
 * configuration text out, configuration text in, Advise and Unadvise. Output arguments are written
 * only when the call succeeded, so a failure leaves them as they were. CreateInstance wraps an
 * interface object around the RemoteObject that CreateRemoteObject found.
 */
#include "service/ServiceInterfaces.h"

#include <QDBusObjectPath>
#include <QDBusPendingReply>

#include "ActiveProtectionProxy.h"
#include "EmailAVProxy.h"
#include "FirewallProxy.h"
#include "ScanControlProxy.h"
#include "ServiceProxy.h"
#include "SoftwareUpdatesProxy.h"
#include "ThreatDefinitionsProxy.h"
#include "service/CallTimeouts.h"
#include "service/ComBus.h"
#include "service/QtText.h"

// For instance ZAVRO_TQ_CLASS(CLSID_TQService, ITQService, Service) gives the initializer
// "CLSID_TQService", "ITQService", "/com/ostrel/TQAM/Service", "com.ostrel.TQAM.Service".
#define ZAVRO_TQ_CLASS(Name, Interface, Object) \
    const ComClass Name = {#Name, #Interface, "/com/ostrel/TQAM/" #Object, "com.ostrel.TQAM." #Object};
ZAVRO_TQ_CLASS(CLSID_TQService, ITQService, Service)
ZAVRO_TQ_CLASS(CLSID_TQActiveProtection, ITQActiveProtection, ActiveProtection)
ZAVRO_TQ_CLASS(CLSID_TQScanControl, ITQScanControl, ScanControl)
ZAVRO_TQ_CLASS(CLSID_TQSoftwareUpdates, ITQSoftwareUpdates, SoftwareUpdates)
ZAVRO_TQ_CLASS(CLSID_TQThreatDefinitions, ITQThreatDefinitions, ThreatDefinitions)
ZAVRO_TQ_CLASS(CLSID_TQEmailAV, ITQEmailAV, EmailAV)
ZAVRO_TQ_CLASS(CLSID_TQFirewall, ITQFirewall, Firewall)
ZAVRO_TQ_CLASS(CLSID_TQWebFilter, ITQFirewallWebFilter, FirewallWebFilter)
ZAVRO_TQ_CLASS(CLSID_TQHIPS, ITQHIPS, HIPS)
#undef ZAVRO_TQ_CLASS

using zavro::service::kCallTimeoutMs;
using zavro::service::kLivenessTimeoutMs;
using zavro::service::RemoteObject;
using zavro::service::ToQString;
using zavro::service::ToU16String;

namespace {

// The shared shapes of the calls: configuration text out, configuration text in, no arguments.
template <class P>
HRESULT GetText(RemoteObject& remote, const char* method, QDBusPendingReply<QString> (P::*call)(),
                std::u16string& text) {
    // text is converted and replaced only on success; a failed call leaves it as it was.
    QDBusPendingReply<QString> reply;
    HRESULT hr = remote.Invoke<P>(method, kCallTimeoutMs, reply, [&](P& p) { return (p.*call)(); });
    if (zavro::platform::SUCCEEDED(hr)) text = ToU16String(reply.value());
    return hr;
}

template <class P>
HRESULT SetText(RemoteObject& remote, const char* method, QDBusPendingReply<> (P::*call)(const QString&),
                const std::u16string& text) {
    // Converts the UTF-16 text unit for unit; the reply carries no value, only success or an
    // error.
    QDBusPendingReply<> reply;
    return remote.Invoke<P>(method, kCallTimeoutMs, reply, [&](P& p) { return (p.*call)(ToQString(text)); });
}

// The sink is passed as a D-Bus object path; the returned cookie is written only on success and is
// what Unadvise takes.
template <class P>
HRESULT Advise(RemoteObject& remote, const std::string& sinkPath, uint32_t& cookie) {
    QDBusPendingReply<uint> reply;
    HRESULT hr = remote.Invoke<P>("Advise", kCallTimeoutMs, reply, [&](P& p) {
        return p.Advise(QDBusObjectPath(QString::fromStdString(sinkPath)));
    });
    if (zavro::platform::SUCCEEDED(hr)) cookie = reply.value();
    return hr;
}

// Ends the subscription that Advise made, identified by its cookie.
template <class P>
HRESULT Unadvise(RemoteObject& remote, uint32_t cookie) {
    QDBusPendingReply<> reply;
    return remote.Invoke<P>("Unadvise", kCallTimeoutMs, reply, [&](P& p) { return p.Unadvise(cookie); });
}

}  // namespace

// Takes sole ownership of the remote object for the life of this interface object.
ITQObject::ITQObject(std::unique_ptr<RemoteObject> object) : m_object(std::move(object)) {}
ITQObject::~ITQObject() = default;

// out is emptied first, so any failure leaves it null, which IsConnectionAlive reads as not alive
// for the service object.
template <class T>
HRESULT CreateInstance(const ComClass& cls, std::shared_ptr<T>& out) {
    out.reset();
    std::unique_ptr<RemoteObject> object;
    HRESULT hr = zavro::service::CreateRemoteObject(cls, object);
    if (zavro::platform::SUCCEEDED(hr)) out = std::make_shared<T>(std::move(object));
    return hr;
}
// The template is defined only here, so every interface pointer type that CreateInstance is used
// with needs an explicit instantiation line in this list.
template HRESULT CreateInstance(const ComClass&, ITQServicePtr&);
template HRESULT CreateInstance(const ComClass&, ITQActiveProtectionPtr&);
template HRESULT CreateInstance(const ComClass&, ITQScanControlPtr&);
template HRESULT CreateInstance(const ComClass&, ITQSoftwareUpdatesPtr&);
template HRESULT CreateInstance(const ComClass&, ITQThreatDefinitionsPtr&);
template HRESULT CreateInstance(const ComClass&, ITQEmailAVPtr&);
template HRESULT CreateInstance(const ComClass&, ITQFirewallPtr&);
template HRESULT CreateInstance(const ComClass&, ITQFirewallWebFilterPtr&);
template HRESULT CreateInstance(const ComClass&, ITQHIPSPtr&);

HRESULT ITQService::GetConfig(std::u16string& xml) {
    return GetText(remote(), "GetConfig", &ServiceProxy::GetConfig, xml);
}
HRESULT ITQService::SetConfig(const std::u16string& xml) {
    return SetText(remote(), "SetConfig", &ServiceProxy::SetConfig, xml);
}
// Uses kLivenessTimeoutMs instead of kCallTimeoutMs; state is overwritten only when the call
// succeeded, so otherwise the caller's value stays.
HRESULT ITQService::IsAlive(int32_t& state) {
    QDBusPendingReply<int> reply;
    HRESULT hr = remote().Invoke<ServiceProxy>("IsAlive", kLivenessTimeoutMs, reply,
                                               [](ServiceProxy& p) { return p.IsAlive(); });
    if (zavro::platform::SUCCEEDED(hr)) state = reply.value();
    return hr;
}
HRESULT ITQService::GetInstallFolder(std::u16string& path) {
    return GetText(remote(), "GetInstallFolder", &ServiceProxy::GetInstallFolder, path);
}

// Sends no arguments and expects an empty reply.
HRESULT ITQActiveProtection::EnableAP() {
    QDBusPendingReply<> reply;
    return remote().Invoke<ActiveProtectionProxy>("EnableAP", kCallTimeoutMs, reply,
                                                  [](ActiveProtectionProxy& p) { return p.EnableAP(); });
}

HRESULT ITQScanControl::Scan(int32_t kind) {
    QDBusPendingReply<> reply;
    return remote().Invoke<ScanControlProxy>("Scan", kCallTimeoutMs, reply,
                                             [kind](ScanControlProxy& p) { return p.Scan(kind); });
}
HRESULT ITQScanControl::GetConfig(std::u16string& xml) {
    return GetText(remote(), "GetConfig", &ScanControlProxy::GetConfig, xml);
}
HRESULT ITQScanControl::SetConfig(const std::u16string& xml) {
    return SetText(remote(), "SetConfig", &ScanControlProxy::SetConfig, xml);
}
HRESULT ITQScanControl::Advise(const std::string& sinkPath, uint32_t& cookie) {
    return ::Advise<ScanControlProxy>(remote(), sinkPath, cookie);
}
HRESULT ITQScanControl::Unadvise(uint32_t cookie) {
    return ::Unadvise<ScanControlProxy>(remote(), cookie);
}

HRESULT ITQSoftwareUpdates::GetConfig(std::u16string& xml) {
    return GetText(remote(), "GetConfig", &SoftwareUpdatesProxy::GetConfig, xml);
}

// date goes out as the call's argument and comes back replaced by the reply's second value. Both
// outputs change only on success, so after a failure version and date keep what the caller had.
HRESULT ITQThreatDefinitions::GetLocalDefVersion(uint32_t& version, std::u16string& date) {
    QDBusPendingReply<uint, QString> reply;
    HRESULT hr = remote().Invoke<ThreatDefinitionsProxy>(
        "GetLocalDefVersion", kCallTimeoutMs, reply,
        [&](ThreatDefinitionsProxy& p) { return p.GetLocalDefVersion(ToQString(date)); });
    if (zavro::platform::SUCCEEDED(hr)) {
        version = reply.argumentAt<0>();
        date = ToU16String(reply.argumentAt<1>());
    }
    return hr;
}
// fresh is left untouched when the call fails.
HRESULT ITQThreatDefinitions::GetDefFreshness(bool& fresh) {
    QDBusPendingReply<bool> reply;
    HRESULT hr = remote().Invoke<ThreatDefinitionsProxy>(
        "GetDefFreshness", kCallTimeoutMs, reply,
        [](ThreatDefinitionsProxy& p) { return p.GetDefFreshness(); });
    if (zavro::platform::SUCCEEDED(hr)) fresh = reply.value();
    return hr;
}
// Shares SetText's shape: one UTF-16 string in, an empty reply out.
HRESULT ITQThreatDefinitions::ApplyThreatUpdate(const std::u16string& path) {
    return SetText(remote(), "ApplyThreatUpdate", &ThreatDefinitionsProxy::ApplyThreatUpdate, path);
}
HRESULT ITQThreatDefinitions::Advise(const std::string& sinkPath, uint32_t& cookie) {
    return ::Advise<ThreatDefinitionsProxy>(remote(), sinkPath, cookie);
}
HRESULT ITQThreatDefinitions::Unadvise(uint32_t cookie) {
    return ::Unadvise<ThreatDefinitionsProxy>(remote(), cookie);
}

HRESULT ITQEmailAV::GetConfig(std::u16string& xml) {
    return GetText(remote(), "GetConfig", &EmailAVProxy::GetConfig, xml);
}
HRESULT ITQEmailAV::SetConfig(const std::u16string& xml) {
    return SetText(remote(), "SetConfig", &EmailAVProxy::SetConfig, xml);
}

// scope and simpleMode are captured by value and sent as given.
HRESULT ITQFirewall::FwResetToDefault(int32_t scope, int32_t simpleMode) {
    QDBusPendingReply<> reply;
    return remote().Invoke<FirewallProxy>("FwResetToDefault", kCallTimeoutMs, reply, [=](FirewallProxy& p) {
        return p.FwResetToDefault(scope, simpleMode);
    });
}
