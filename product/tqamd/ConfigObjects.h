#pragma once
// The service's objects that answer from its configuration store at once: the service itself,
// active protection, software updates, e-mail scanning, the firewall, and the two objects that
// clients only create (web filter, HIPS). Method names and argument order are the interface's
// (src/service/dbus); each object is exported at /com/ostrel/TQAM/<Name>.

#include <QString>

#include "ConfigStore.h"
#include "ServiceObjectBase.h"

// GetConfig and SetConfig of one stored document, shared by the objects that have them.
class CConfigObject : public CServiceObjectBase {
    Q_OBJECT
public:
    CConfigObject(const char* objectName, ConfigKind kind) : CServiceObjectBase(objectName), m_kind(kind) {}
    QString GetConfig();
    void SetConfig(const QString& xml);

signals:
    // After a document was stored.
    void ConfigChanged();

private:
    ConfigKind m_kind;
};

class CServiceObject : public CConfigObject {
    Q_OBJECT
public:
    CServiceObject() : CConfigObject("Service", ConfigKind::Service) {}
    // 1 while the service runs.
    int IsAlive();
    QString GetInstallFolder();
};

class CActiveProtectionObject : public CServiceObjectBase {
    Q_OBJECT
public:
    CActiveProtectionObject() : CServiceObjectBase("ActiveProtection") {}
    void EnableAP();
};

class CSoftwareUpdatesObject : public CConfigObject {
    Q_OBJECT
public:
    CSoftwareUpdatesObject() : CConfigObject("SoftwareUpdates", ConfigKind::SoftwareUpdate) {}
};

class CEmailAVObject : public CConfigObject {
    Q_OBJECT
public:
    CEmailAVObject() : CConfigObject("EmailAV", ConfigKind::EmailAV) {}
};

class CFirewallObject : public CServiceObjectBase {
    Q_OBJECT
public:
    CFirewallObject() : CServiceObjectBase("Firewall") {}
    // scope 0 resets the whole firewall; simpleMode 1 leaves it in simple mode.
    void FwResetToDefault(int scope, int simpleMode);
};

class CFirewallWebFilterObject : public CServiceObjectBase {
    Q_OBJECT
public:
    CFirewallWebFilterObject() : CServiceObjectBase("FirewallWebFilter") {}
};

class CHIPSObject : public CServiceObjectBase {
    Q_OBJECT
public:
    CHIPSObject() : CServiceObjectBase("HIPS") {}
};
