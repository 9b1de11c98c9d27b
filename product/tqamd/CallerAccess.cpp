#include "CallerAccess.h"

#include <unistd.h>

#include <QDBusReply>
#include <set>

namespace {

// The bus answers at once; a bus that does not is no reason to let a call through.
constexpr int kAskTimeoutMs = 2000;

}  // namespace

bool IsOpenToEveryone(const std::string& method) {
    static const std::set<std::string> kReadOnly = {
        "Service.IsAlive",
        "Service.GetInstallFolder",
        "ThreatDefinitions.GetLocalDefVersion",
        "ThreatDefinitions.GetDefFreshness",
        "ScanControl.GetConfig",
    };
    return kReadOnly.count(method) != 0;
}

bool CallerMayCall(const QDBusConnection& bus, const QDBusMessage& call, const std::string& method,
                   std::string& why) {
    if (IsOpenToEveryone(method)) return true;
    // Asked without an event loop of its own, so that no other call is handled meanwhile.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << call.service();
    const QDBusReply<uint> uid = bus.call(ask, QDBus::Block, kAskTimeoutMs);
    if (!uid.isValid()) {
        why = "the bus cannot tell which user " + call.service().toStdString() + " is, so " + method +
              " is refused";
        return false;
    }
    if (uid.value() == 0 || uid.value() == ::geteuid()) return true;
    why = "only root may call " + method + " (the caller is user " + std::to_string(uid.value()) + ")";
    return false;
}
