#pragma once
// What every object of tqamd shares: the check of who calls (CallerAccess.h), refusing a call
// with an HRESULT, the injected faults (Faults.h) and the log.

#include <QDBusContext>
#include <QObject>
#include <string>

#include "platform/HResult.h"

class CServiceObjectBase : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // objectName is the object's name on the bus ("ScanControl"), used in fault names and logs.
    explicit CServiceObjectBase(const char* objectName);

    const char* Name() const { return m_name; }

protected:
    // Every method passes here first: a caller that may not call it is refused with
    // E_ACCESSDENIED, then the faults injected for it are applied. True when the call has been
    // dealt with (refused or left unanswered): the method then returns at once with any value.
    bool Intercept(const char* method);
    // Answers the call with the failing HRESULT and logs why.
    void Refuse(const char* method, zavro::platform::HRESULT hr, const std::string& why);
    void Log(int32_t level, const char* method, const std::string& message) const;

private:
    const char* m_name;
};
