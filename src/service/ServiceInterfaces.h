#pragma once
// The product service's objects as the client sees them: one class per object, each method
// one D-Bus call with the HRESULT a component client would see. The interface itself is
// written down in dbus/com.ostrel.TQAM.*.xml.
//
// Every failed call returns a failing HRESULT: REGDB_E_CLASSNOTREG when nobody owns the
// service's name at creation, CO_E_SERVER_EXEC_FAILURE or E_NOINTERFACE when the object or its
// interface is missing, RPC_E_DISCONNECTED when the service went away (also mid-call),
// RPC_E_TIMEOUT when it did not answer within the call's bound (CallTimeouts.h), and the
// service's own HRESULT when it refused the call. Objects are bound to the service process
// that created them: after a restart of the service their calls fail with RPC_E_DISCONNECTED.
//
// Objects are used on the thread that created them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/HResult.h"

using HRESULT = zavro::platform::HRESULT;

struct ComClass;
namespace zavro::service {
class RemoteObject;
HRESULT CreateRemoteObject(const ComClass& cls, std::unique_ptr<RemoteObject>& object);
}  // namespace zavro::service

// A class the service serves: its class-id name (as the log writes it) and where it lives.
struct ComClass {
    const char* clsidName;      // "CLSID_TQService"
    const char* interfaceName;  // "ITQService"
    const char* objectPath;     // "/com/ostrel/TQAM/Service"
    const char* dbusInterface;  // "com.ostrel.TQAM.Service"
};

// The bus name the product service owns.
inline constexpr const char* kTQAMBusName = "com.ostrel.TQAM";

extern const ComClass CLSID_TQService;
extern const ComClass CLSID_TQActiveProtection;
extern const ComClass CLSID_TQScanControl;
extern const ComClass CLSID_TQSoftwareUpdates;
extern const ComClass CLSID_TQThreatDefinitions;
extern const ComClass CLSID_TQEmailAV;
extern const ComClass CLSID_TQFirewall;
extern const ComClass CLSID_TQWebFilter;
extern const ComClass CLSID_TQHIPS;

// What every object shares: the binding to the service process and its D-Bus path.
class ITQObject {
public:
    // Made by CreateInstance only (RemoteObject is private to this library).
    explicit ITQObject(std::unique_ptr<zavro::service::RemoteObject> object);
    virtual ~ITQObject();
    ITQObject(const ITQObject&) = delete;
    ITQObject& operator=(const ITQObject&) = delete;

protected:
    zavro::service::RemoteObject& remote() const { return *m_object; }

private:
    std::unique_ptr<zavro::service::RemoteObject> m_object;
};

class ITQService : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT GetConfig(std::u16string& xml);
    HRESULT SetConfig(const std::u16string& xml);
    // Liveness: S_OK while the service answers; state is the service's own value.
    HRESULT IsAlive(int32_t& state);
    HRESULT GetInstallFolder(std::u16string& path);
};

class ITQActiveProtection : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT EnableAP();
};

// Sources of events: Advise hands the path of a sink object exported on the same bus
// connection and returns the cookie that Unadvise takes.
class ITQScanControl : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT Scan(int32_t kind);
    HRESULT GetConfig(std::u16string& xml);
    HRESULT SetConfig(const std::u16string& xml);
    HRESULT Advise(const std::string& sinkPath, uint32_t& cookie);
    HRESULT Unadvise(uint32_t cookie);
};

class ITQSoftwareUpdates : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT GetConfig(std::u16string& xml);
};

class ITQThreatDefinitions : public ITQObject {
public:
    using ITQObject::ITQObject;
    // date goes in as the caller's text and comes back as the definitions' date.
    HRESULT GetLocalDefVersion(uint32_t& version, std::u16string& date);
    HRESULT GetDefFreshness(bool& fresh);
    HRESULT ApplyThreatUpdate(const std::u16string& path);
    HRESULT Advise(const std::string& sinkPath, uint32_t& cookie);
    HRESULT Unadvise(uint32_t cookie);
};

class ITQEmailAV : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT GetConfig(std::u16string& xml);
    HRESULT SetConfig(const std::u16string& xml);
};

class ITQFirewall : public ITQObject {
public:
    using ITQObject::ITQObject;
    HRESULT FwResetToDefault(int32_t scope, int32_t simpleMode);
};

class ITQFirewallWebFilter : public ITQObject {
public:
    using ITQObject::ITQObject;
};

class ITQHIPS : public ITQObject {
public:
    using ITQObject::ITQObject;
};

using ITQServicePtr = std::shared_ptr<ITQService>;
using ITQActiveProtectionPtr = std::shared_ptr<ITQActiveProtection>;
using ITQScanControlPtr = std::shared_ptr<ITQScanControl>;
using ITQSoftwareUpdatesPtr = std::shared_ptr<ITQSoftwareUpdates>;
using ITQThreatDefinitionsPtr = std::shared_ptr<ITQThreatDefinitions>;
using ITQEmailAVPtr = std::shared_ptr<ITQEmailAV>;
using ITQFirewallPtr = std::shared_ptr<ITQFirewall>;
using ITQFirewallWebFilterPtr = std::shared_ptr<ITQFirewallWebFilter>;
using ITQHIPSPtr = std::shared_ptr<ITQHIPS>;

// The last failed call or creation on this thread: its HRESULT and what the bus or the service
// said, for tools that show the reason to a person. hr is S_OK while nothing failed.
struct ServiceCallError {
    HRESULT hr = 0;
    std::string where;   // "ITQScanControl::GetConfig"
    std::string detail;  // the D-Bus error's name and message
};
const ServiceCallError& LastServiceCallError();
void ClearLastServiceCallError();

// Creates the class's object: checks that the service's name has an owner, binds to that
// owner and asks the object whether it has the class's interface (CO_E_NOTINITIALIZED on a
// thread without an apartment). On failure out stays empty. Defined for the nine classes above.
template <class T>
HRESULT CreateInstance(const ComClass& cls, std::shared_ptr<T>& out);
