#pragma once
// The sinks advised on one event source. Advise records the caller's bus name and sink path
// under a new cookie; events go to every sink without waiting for its answer (D-Bus keeps them
// in order per sink), so a slow or stuck client never holds up the service. A sink whose owner
// leaves the bus, or whose object is gone, is dropped.

#include <QDBusAbstractInterface>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

class CEventSinks : public QObject {
    Q_OBJECT
public:
    // How long the service waits for a sink's answer to a question (ThreatDefinitionsPreUpdateCB).
    static constexpr int kSinkTimeoutMs = 5000;

    explicit CEventSinks(const char* sourceName);

    template <class Proxy>
    uint32_t Add(const QString& owner, const QString& path) {
        return AddProxy(owner, std::make_shared<Proxy>(owner, path, Bus()));
    }
    // False for an unknown cookie.
    bool Remove(uint32_t cookie);
    size_t Count() const { return m_sinks.size(); }

    // call(proxy) starts the event's call on one sink.
    template <class Proxy>
    void Send(const char* event, const std::function<QDBusPendingCall(Proxy&)>& call) {
        for (auto& [cookie, sink] : Snapshot()) Watch(event, cookie, call(static_cast<Proxy&>(*sink.proxy)));
    }

    // Asks every sink a yes/no question; done(true) once any sink said yes, after all have
    // answered or timed out. done runs later, from the event loop, even without sinks.
    template <class Proxy>
    void Ask(const char* event, const std::function<QDBusPendingCall(Proxy&)>& call,
             std::function<void(bool)> done) {
        std::map<uint32_t, QDBusPendingCall> calls;
        for (auto& [cookie, sink] : Snapshot()) calls.emplace(cookie, call(static_cast<Proxy&>(*sink.proxy)));
        Collect(event, std::move(calls), std::move(done));
    }

private:
    struct Sink {
        QString owner;
        std::shared_ptr<QDBusAbstractInterface> proxy;
    };

    static class QDBusConnection Bus();
    uint32_t AddProxy(const QString& owner, std::shared_ptr<QDBusAbstractInterface> proxy);
    std::map<uint32_t, Sink> Snapshot() const { return m_sinks; }
    void Watch(const char* event, uint32_t cookie, const QDBusPendingCall& call);
    void Collect(const char* event, std::map<uint32_t, QDBusPendingCall> calls,
                 std::function<void(bool)> done);
    void DropOwner(const QString& owner);
    void Log(int32_t level, const std::string& message) const;

    const char* m_source;
    std::map<uint32_t, Sink> m_sinks;
    uint32_t m_nextCookie = 1;
    QDBusServiceWatcher m_watcher;
};
