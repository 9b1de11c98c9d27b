/*
 * Finds and reaches the product service over D-Bus. ServiceBus keeps one named connection, and
 * NameOwner asks the bus daemon who owns a name. CreateRemoteObject uses introspection to check
 * that the owner has the object and its interface, then binds a RemoteObject to that owner.
 * CreateRemoteObject and RemoteObject::Result record their failures in a per-thread last error.
 */
#include "service/ComBus.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdlib>
#include <mutex>
#include <string>

#include "log/ClientLog.h"
#include "platform/Apartment.h"
#include "platform/TestSwitches.h"
#include "service/CallTimeouts.h"
#include "service/ComError.h"

namespace zavro::service {

using namespace zavro::platform;

namespace {

// Per thread, so failures on one thread never overwrite what another thread reads; only the latest
// failure is kept.
thread_local ServiceCallError t_lastError;

HRESULT Remember(HRESULT hr, const std::string& where, const std::string& detail) {
    t_lastError = ServiceCallError{hr, where, detail};
    return hr;
}

// This name lets ServiceBus find and replace its own connection in Qt's registry of named
// connections.
const QString kConnectionName = QStringLiteral("zavro-service-bus");

std::mutex g_busLock;
std::string g_busAddress;  // the ZAVRO_SERVICE_BUS the connection was made for

// The object's own interfaces as its introspection lists them (the bus's standard ones left out).
QStringList ObjectInterfaces(const QString& xml) {
    QStringList names;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("interface"))
            continue;
        QString name = reader.attributes().value(QLatin1String("name")).toString();
        // Leaves out the bus's standard interfaces, so an empty list means nothing else was found.
        if (!name.startsWith(QLatin1String("org.freedesktop.DBus."))) names << name;
    }
    return names;
}

}  // namespace

// Reuses the connection while it is connected and the wanted address is unchanged; otherwise it
// drops it and connects afresh, for example after the bus went away.
QDBusConnection ServiceBus() {
    std::lock_guard<std::mutex> lock(g_busLock);
    const std::string wanted = zavro::platform::ServiceBusAddress();
    QDBusConnection connection(kConnectionName);
    if (connection.isConnected() && wanted == g_busAddress) return connection;
    // Needed because connectToBus returns an existing connection of the same name instead of
    // opening a new one.
    QDBusConnection::disconnectFromBus(kConnectionName);
    g_busAddress = wanted;
    if (!wanted.empty())
        return QDBusConnection::connectToBus(QString::fromStdString(wanted), kConnectionName);
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnectionName);
}

std::string ServiceBusDescription() {
    const std::string wanted = zavro::platform::ServiceBusAddress();
    if (!wanted.empty()) return "the bus at " + wanted + " (ZAVRO_SERVICE_BUS)";
    // The variable is set but ServiceBusAddress() returned empty, so the text says why the system
    // bus is used.
    if (std::getenv("ZAVRO_SERVICE_BUS"))
        return "the system bus (ZAVRO_SERVICE_BUS is not taken by a process running as root outside a test "
               "sandbox)";
    return "the system bus";
}

HRESULT NameOwner(const QString& busName, QString& owner) {
    owner.clear();
    QDBusConnection bus = ServiceBus();
    if (!bus.isConnected()) return RPC_S_SERVER_UNAVAILABLE;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << busName;
    QDBusMessage reply = bus.call(call, QDBus::Block, kNameOwnerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        owner = reply.arguments().first().toString();
        // An empty owner in a successful reply is treated like an unowned name.
        return owner.isEmpty() ? S_FALSE : S_OK;
    }
    QDBusError error(reply);
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) return S_FALSE;
    return RPC_S_SERVER_UNAVAILABLE;
}

// Records a failure under the interface name, '::' and the method, with the D-Bus error, in the
// thread's last error and in a trace record.
HRESULT RemoteObject::Result(const char* method, const QDBusPendingCall& call, qint64 elapsedMs,
                             int timeoutMs) const {
    if (!call.isError()) return S_OK;
    const QDBusError error = call.error();
    HRESULT hr = HResultFromCallError(error, elapsedMs, timeoutMs);
    std::string context = std::string(m_class.interfaceName) + "::" + method;
    Remember(hr, context, (error.name() + QStringLiteral(": ") + error.message()).toStdString());
    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", context.c_str(),
              "The call failed with hr=0x%08X after %lld ms (%s: %s).", static_cast<uint32_t>(hr),
              static_cast<long long>(elapsedMs), error.name().toUtf8().constData(),
              error.message().toUtf8().constData());
    return hr;
}

// Stops at the first failing step: the apartment, then the owner of kTQAMBusName, then
// introspection of cls.objectPath. Binding to the owner's unique name keeps later calls on that
// process; once it has gone they fail as ServiceUnknown, which maps to RPC_E_DISCONNECTED.
HRESULT CreateRemoteObject(const ComClass& cls, std::unique_ptr<RemoteObject>& object) {
    object.reset();
    const std::string where = std::string("CreateInstance(") + cls.clsidName + ")";
    if (!IsApartmentInitialized()) return Remember(CO_E_NOTINITIALIZED, where, "the thread has no apartment");
    QString owner;
    HRESULT hr = NameOwner(QString::fromLatin1(kTQAMBusName), owner);
    if (hr == S_FALSE)
        return Remember(REGDB_E_CLASSNOTREG, where, std::string(kTQAMBusName) + " has no owner");
    if (FAILED(hr)) return Remember(hr, where, "the service's bus cannot be reached");

    // The object exists, and speaks the interface, when its introspection lists it.
    QDBusMessage call = QDBusMessage::createMethodCall(owner, QString::fromLatin1(cls.objectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect"));
    // The elapsed time lets HResultFromCallError tell a timeout from a disconnect on a no-reply
    // error. With a 5000 ms limit, 4600 ms gives 46000 >= 45000, so RPC_E_TIMEOUT, while 1000 ms
    // gives RPC_E_DISCONNECTED.
    QElapsedTimer timer;
    timer.start();
    QDBusPendingReply<QString> reply = ServiceBus().asyncCall(call, kCreateTimeoutMs);
    reply.waitForFinished();
    if (reply.isError())
        return Remember(
            HResultFromCallError(reply.error(), timer.elapsed(), kCreateTimeoutMs), where,
            (reply.error().name() + QStringLiteral(": ") + reply.error().message()).toStdString());
    const QStringList interfaces = ObjectInterfaces(reply.value());
    // No interfaces of its own means the service answered but has no object at that path.
    if (interfaces.isEmpty())
        return Remember(CO_E_SERVER_EXEC_FAILURE, where, std::string("no object at ") + cls.objectPath);
    if (!interfaces.contains(QString::fromLatin1(cls.dbusInterface)))
        return Remember(E_NOINTERFACE, where, std::string(cls.objectPath) + " lacks " + cls.dbusInterface);
    object = std::make_unique<RemoteObject>(cls, owner);
    return S_OK;
}

}  // namespace zavro::service

// The calling thread's latest recorded failure; it is default-constructed when nothing was
// recorded since start or since ClearLastServiceCallError.
const ServiceCallError& LastServiceCallError() {
    return zavro::service::t_lastError;
}

void ClearLastServiceCallError() {
    zavro::service::t_lastError = ServiceCallError{};
}
