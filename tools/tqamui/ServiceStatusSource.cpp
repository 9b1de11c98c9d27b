/*
 * Reads only whether the service runs. Read connects to the chosen bus and asks whether the
 * service's name is registered, leaving every other ProductStatus field untouched.
 */
#include "ServiceStatusSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>

namespace zavro::tqamui {

namespace {

constexpr const char* kServiceBusName = "com.ostrel.TQAM";

QDBusConnection ServiceBus() {
    const char* address = std::getenv("ZAVRO_SERVICE_BUS");
    if (address && *address) {
        // Qt reuses a connection already opened under the same name, so repeated reads share one
        // private-bus connection.
        return QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("zavro-service-bus"));
    }
    return QDBusConnection::systemBus();
}

}  // namespace

ProductStatus ServiceStatusSource::Read() {
    ProductStatus status;
    QDBusConnection bus = ServiceBus();
    // Without a connection or bus interface, the status is returned as constructed.
    if (!bus.isConnected() || !bus.interface()) return status;
    status.serviceRunning =
        bus.interface()->isServiceRegistered(QString::fromLatin1(kServiceBusName)).value();
    return status;
}

}  // namespace zavro::tqamui
