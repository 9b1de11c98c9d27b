/*
 * Gives every bus object one gate that each method passes first. Intercept checks the caller's
 * right to call Object.Method, then applies any delay, hang or failure planned for that name.
 * Refuse logs the refusal and sends the HRESULT error reply itself. A call that did not come over
 * the bus skips the gate entirely.
 */
#include "ServiceObjectBase.h"

#include <QDBusConnection>
#include <QThread>

#include "CallerAccess.h"
#include "Faults.h"
#include "log/ClientLog.h"
#include "service/ComError.h"

using namespace zavro::platform;

CServiceObjectBase::CServiceObjectBase(const char* objectName) : m_name(objectName) {}

bool CServiceObjectBase::Intercept(const char* method) {
    // A direct in-process call has no caller message to check, so it is neither checked nor given
    // faults.
    if (!calledFromDBus()) return false;
    const std::string name = std::string(m_name) + "." + method;
    if (std::string why; !CallerMayCall(connection(), message(), name, why)) {
        Refuse(method, E_ACCESSDENIED, why);
        return true;
    }
    // The plan is fetched anew on each call, not kept from an earlier one.
    FaultPlan faults = CurrentFaults();
    if (auto delay = faults.delayMs.find(name); delay != faults.delayMs.end()) {
        Log(LOG_LEVEL_TRACE, method,
            "Injected fault: answering " + std::to_string(delay->second) + " ms late.");
        // The delay comes before hang and fail, so a delayed call can still end unanswered or
        // refused.
        QThread::msleep(static_cast<unsigned long>(delay->second));
    }
    if (faults.hang.count(name)) {
        // The message is dropped unanswered: the caller's time-out has to end the call.
        Log(LOG_LEVEL_TRACE, method, "Injected fault: leaving the call unanswered.");
        // A delayed reply stops Qt from answering when the method returns; since nothing is ever
        // sent here, the call stays open on the caller's side.
        setDelayedReply(true);
        return true;
    }
    if (auto fail = faults.fail.find(name); fail != faults.fail.end()) {
        Refuse(method, fail->second, "injected fault");
        return true;
    }
    return false;
}

void CServiceObjectBase::Refuse(const char* method, HRESULT hr, const std::string& why) {
    Log(LOG_LEVEL_ERROR, method, "Refused with hr=" + HResultText(hr) + ": " + why);
    if (calledFromDBus()) {
        // Same reason as above: Qt must not also send the method's own return value, so the error
        // reply sent next is the only answer.
        setDelayedReply(true);
        connection().send(zavro::service::HResultErrorReply(message(), hr, QString::fromStdString(why)));
    }
}

void CServiceObjectBase::Log(int32_t level, const char* method, const std::string& message) const {
    const std::string context = std::string(m_name) + "::" + method;
    ClientLog(level, "TQAMService", context.c_str(), "%s", message.c_str());
}
