#pragma once
// The D-Bus side of our component runtime: the bus the product service lives on, who owns a
// name, and one created object bound to the service process that owned the name then.

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <string>

#include "service/ServiceInterfaces.h"

namespace zavro::service {

// The connection to the service's bus: the address in ZAVRO_SERVICE_BUS when set (for a root
// process only inside a test sandbox), else the system bus. Re-established on the next use after
// the bus went away.
QDBusConnection ServiceBus();

// Which bus ServiceBus() connects to, for people: "the bus at ADDRESS (ZAVRO_SERVICE_BUS)" or "the
// system bus", saying so when a root process leaves ZAVRO_SERVICE_BUS aside.
std::string ServiceBusDescription();

// The unique name owning busName. S_FALSE (owner empty) when the name has no owner,
// RPC_S_SERVER_UNAVAILABLE when the bus cannot be reached or does not answer.
HRESULT NameOwner(const QString& busName, QString& owner);

class RemoteObject {
public:
    RemoteObject(const ::ComClass& cls, QString owner) : m_class(cls), m_owner(std::move(owner)) {}

    const ComClass& comClass() const { return m_class; }
    const QString& owner() const { return m_owner; }

    // One call through the generated proxy P: call(proxy) starts it, this waits at most
    // timeoutMs for the answer and turns a failure into an HRESULT (and a log record).
    template <class P, class Reply, class Call>
    HRESULT Invoke(const char* method, int timeoutMs, Reply& reply, Call&& call) {
        P& p = proxy<P>();
        p.setTimeout(timeoutMs);
        QElapsedTimer timer;
        timer.start();
        reply = call(p);
        reply.waitForFinished();
        return Result(method, reply, timer.elapsed(), timeoutMs);
    }

private:
    template <class P>
    P& proxy() {
        if (!m_proxy)
            m_proxy = std::make_unique<P>(m_owner, QString::fromLatin1(m_class.objectPath), ServiceBus());
        return static_cast<P&>(*m_proxy);
    }
    HRESULT Result(const char* method, const QDBusPendingCall& call, qint64 elapsedMs, int timeoutMs) const;

    const ComClass& m_class;
    QString m_owner;
    std::unique_ptr<QDBusAbstractInterface> m_proxy;
};

}  // namespace zavro::service
