#include "ServiceExit.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include "service/ComBus.h"

void ExitAfterSending() {
    // Messages leave in order: once the bus has answered this call, the earlier ones are out.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    zavro::service::ServiceBus().call(ping, QDBus::Block, 2000);
    ::_exit(3);
}
