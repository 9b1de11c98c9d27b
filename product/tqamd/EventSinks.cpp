/*
 * Keeps the sinks of one event source in a map keyed by cookie and calls them over the service bus
 * without waiting for answers. Add and AddProxy file a sink under the next cookie and watch its
 * owner's bus name. Send and Ask call each sink from a copy of the map. Watch and Collect handle
 * the answers later on the event loop, and DropOwner clears all sinks of a name that has left the
 * bus.
 */
#include "EventSinks.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <memory>

#include "log/ClientLog.h"
#include "service/ComBus.h"

// Only unregistration is watched: when an owner's name leaves the bus, DropOwner removes every
// sink it advised.
CEventSinks::CEventSinks(const char* sourceName) : m_source(sourceName) {
    m_watcher.setConnection(Bus());
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &CEventSinks::DropOwner);
}

QDBusConnection CEventSinks::Bus() {
    return zavro::service::ServiceBus();
}

uint32_t CEventSinks::AddProxy(const QString& owner, std::shared_ptr<QDBusAbstractInterface> proxy) {
    // The time-out covers every call made through this proxy, so an Ask answer that comes later
    // than 5 seconds counts as an error, not as a yes.
    proxy->setTimeout(kSinkTimeoutMs);
    // Cookies start at 1 and grow by one per sink; the next Add does not hand out a removed cookie
    // again.
    uint32_t cookie = m_nextCookie++;
    m_sinks[cookie] = Sink{owner, std::move(proxy)};
    m_watcher.addWatchedService(owner);
    Log(LOG_LEVEL_TRACE, "Advised sink " + m_sinks[cookie].proxy->path().toStdString() + " of " +
                             owner.toStdString() + " with cookie " + std::to_string(cookie) + ".");
    return cookie;
}

bool CEventSinks::Remove(uint32_t cookie) {
    auto it = m_sinks.find(cookie);
    if (it == m_sinks.end()) return false;
    QString owner = it->second.owner;
    m_sinks.erase(it);
    Log(LOG_LEVEL_TRACE, "Unadvised the sink with cookie " + std::to_string(cookie) + ".");
    // The owner stays watched while any other sink of it remains; only its last sink ends the
    // watch.
    for (const auto& [other, sink] : m_sinks)
        if (sink.owner == owner) return true;
    m_watcher.removeWatchedService(owner);
    return true;
}

void CEventSinks::Watch(const char* event, uint32_t cookie, const QDBusPendingCall& call) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    std::string name = event;
    // The watcher belongs to this object and is deleted from the event loop once its call ends,
    // whether or not the call succeeded.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name, cookie] {
        watcher->deleteLater();
        if (!watcher->isError()) return;
        const QDBusError error = watcher->error();
        Log(LOG_LEVEL_ERROR, name + " to the sink with cookie " + std::to_string(cookie) + " failed: " +
                                 error.name().toStdString() + ": " + error.message().toStdString());
        // A sink that no longer exists is dropped; one that was only slow stays advised.
        if (error.type() == QDBusError::UnknownObject || error.type() == QDBusError::ServiceUnknown ||
            error.type() == QDBusError::UnknownInterface || error.type() == QDBusError::UnknownMethod)
            Remove(cookie);
    });
}

void CEventSinks::Collect(const char* event, std::map<uint32_t, QDBusPendingCall> calls,
                          std::function<void(bool)> done) {
    struct Pending {
        size_t left;
        bool yes = false;
        std::function<void(bool)> done;
    };
    // This counter is shared by every answer's handler: done runs once, when the last of
    // calls.size() answers or errors has arrived.
    auto pending = std::make_shared<Pending>(Pending{calls.size(), false, std::move(done)});
    if (calls.empty()) {
        // Queued even without sinks, so done never runs inside Ask itself and the caller sees the
        // same order in every case.
        QMetaObject::invokeMethod(
            this, [pending] { pending->done(false); }, Qt::QueuedConnection);
        return;
    }
    std::string name = event;
    for (auto& [cookie, call] : calls) {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, pending, name, cookie = cookie] {
                    watcher->deleteLater();
                    QDBusPendingReply<bool> reply = *watcher;
                    // An error or a time-out counts as no, and unlike Watch, Ask never drops a
                    // sink. With three sinks answering no, an error and yes, done(true) runs after
                    // the third.
                    if (reply.isError())
                        Log(LOG_LEVEL_ERROR, name + " to the sink with cookie " + std::to_string(cookie) +
                                                 " got no answer: " + reply.error().message().toStdString());
                    else if (reply.value())
                        pending->yes = true;
                    if (--pending->left == 0) pending->done(pending->yes);
                });
    }
}

void CEventSinks::DropOwner(const QString& owner) {
    for (auto it = m_sinks.begin(); it != m_sinks.end();) {
        if (it->second.owner == owner) {
            Log(LOG_LEVEL_TRACE, "The owner of the sink with cookie " + std::to_string(it->first) +
                                     " left the bus; dropping it.");
            it = m_sinks.erase(it);
        } else {
            ++it;
        }
    }
    m_watcher.removeWatchedService(owner);
}

void CEventSinks::Log(int32_t level, const std::string& message) const {
    const std::string context = std::string(m_source) + "::Sinks";
    ClientLog(level, "TQAMService", context.c_str(), "%s", message.c_str());
}
