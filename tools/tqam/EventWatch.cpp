/*
 * Runs long work on the service, a scan or a definitions merge, and blocks in a local Qt event
 * loop until that work ends. Watch advises a printer sink for the service's events, subscribes a
 * Waiter to connection state changes, calls start, and then runs the Waiter's loop. The printer
 * prints each event and ends the Waiter at a final state. The Waiter also ends itself when the
 * connection drops or the time-out fires. The sink is unadvised and the subscription is dropped on
 * every path out of Watch.
 */
#include "EventWatch.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "service/ClientUtils.h"
#include "service/ServerConnection.h"
#include "service/SinkCoupler.h"
#include "service/dbus/ServiceStatus.h"

using namespace zavro::service::status;

namespace {

// Ends the wait with a result; the first ending counts.
class Waiter : public IServerConnectionStateChange {
public:
    // Only the first call records the result and quits the loop, so a time-out or disconnect after
    // the final event changes nothing. An End that comes while start() still runs sets m_ended,
    // which lets Run skip the loop.
    void End(WatchResult result, std::string detail = {}) {
        if (m_ended) return;
        m_ended = true;
        m_result = result;
        m_detail = std::move(detail);
        m_loop.quit();
    }
    // A reconnect notification is ignored; only a loss ends the wait.
    void OnConnectionStateChange(bool connected) override {
        if (!connected) End(WatchResult::ServiceLost, "the service went away before the work was done");
    }
    WatchResult Run(int timeoutSeconds, std::string& detail) {
        // The connection is checked now and then, so a service that died is noticed.
        QTimer check;
        QObject::connect(&check, &QTimer::timeout,
                         [] { CServerConnection::SynchronizeConnectionState(false); });
        check.start(1000);
        // The time-out is given in milliseconds: the default 600 seconds becomes a 600000 ms
        // single shot.
        QTimer::singleShot(timeoutSeconds * 1000, [this, timeoutSeconds] {
            End(WatchResult::TimedOut,
                "no final event within " + std::to_string(timeoutSeconds) + " seconds");
        });
        // If the wait has already ended, exec would have nothing left to quit it, so the loop is
        // not entered.
        if (!m_ended) m_loop.exec();
        detail = m_detail;
        return m_result;
    }

private:
    QEventLoop m_loop;
    bool m_ended = false;
    WatchResult m_result = WatchResult::Failed;
    std::string m_detail;
};

class ScanPrinter : public CTQScanControlEventsSinkImpl {
public:
    explicit ScanPrinter(Waiter& waiter) : m_waiter(waiter) {}
    void ScanProgressStateCB(int32_t state, bool flag) override {
        std::printf("scan state %d%s\n", state, flag ? " (final)" : "");
        std::fflush(stdout);
        // Intermediate states are only printed. Any other state that is not a success ends the
        // wait as a failure and puts the state number in the detail.
        if (ScanStillRunning(state)) return;
        if (ScanSucceeded(state))
            m_waiter.End(WatchResult::Succeeded);
        else
            m_waiter.End(WatchResult::Failed, "the scan ended with state " + std::to_string(state));
    }
    void ScanProgressDetailsCB(int32_t scanned, int32_t total, int32_t modules, int32_t files,
                               int32_t unreadable, int32_t percent, int32_t seconds, int32_t pid) override {
        std::printf(
            "scan progress %d%%: %d of %d processes, %d modules, %d files, %d unreadable, %d s, pid %d\n",
            percent, scanned, total, modules, files, unreadable, seconds, pid);
        std::fflush(stdout);
    }
    // Of the 19 values, indexes 0, 2, 3, 4, 8 and 6 are printed, in that order, as processes,
    // modules, files, unreadable, skipped and seconds.
    void ScanProgressDetailsCB_Ex(const int32_t (&v)[19]) override {
        std::printf("scan summary: %d processes, %d modules, %d files, %d unreadable, %d skipped, %d s\n",
                    v[0], v[2], v[3], v[4], v[8], v[6]);
        std::fflush(stdout);
    }

private:
    Waiter& m_waiter;
};

class DefinitionsPrinter : public CTQThreatDefinitionsEventsSinkImpl {
public:
    explicit DefinitionsPrinter(Waiter& waiter) : m_waiter(waiter) {}
    // Both a completed merge and nothing newer count as success, and the three refusal and failure
    // statuses count as failure. Progress only prints.
    void ThreatDefMergeCB(int32_t, int32_t status, int32_t count, int32_t index) override {
        switch (status) {
            case kMergeProgress:
                std::printf("definitions progress: package %d of %d\n", index, count);
                break;
            case kMergeComplete:
                std::printf("definitions applied\n");
                m_waiter.End(WatchResult::Succeeded);
                break;
            case kMergeNothingNewer:
                std::printf("definitions up to date: nothing newer\n");
                m_waiter.End(WatchResult::Succeeded);
                break;
            case kMergeRefused:
            case kMergeCopyFailed:
            case kMergeFailed:
                std::printf("definitions update failed (status %d)\n", status);
                m_waiter.End(WatchResult::Failed,
                             "the service reported merge status " + std::to_string(status));
                break;
            // An unknown status is printed but does not end the wait, so it goes on until a final
            // status, a disconnect or the time-out.
            default:
                std::printf("definitions event with status %d\n", status);
        }
        std::fflush(stdout);
    }

private:
    Waiter& m_waiter;
};

// The failed call's own error when the service gave one (a refusal, a time-out), else otherwise.
std::string CallFailure(const std::string& otherwise) {
    // An hr of 0 means no call error was recorded, so the caller's own fallback text is used.
    const ServiceCallError& error = LastServiceCallError();
    return error.hr == 0 ? otherwise
                         : error.where + " failed with " + zavro::platform::HResultText(error.hr) + " (" +
                               error.detail + ")";
}

template <class Coupler, class Printer>
WatchResult Watch(const std::function<bool()>& start, int timeoutSeconds, std::string& detail) {
    Waiter waiter;
    Printer printer(waiter);
    Coupler coupler;
    // The Waiter is subscribed before advising and starting, so a disconnect during any of these
    // steps reaches it.
    CServerConnectionInstance::Current()->SubscribeStateChanges(&waiter);
    WatchResult result = WatchResult::Failed;
    // The error is cleared before Advise and again before start, so CallFailure reports the
    // failing step's own error and not an earlier one.
    ClearLastServiceCallError();
    if (!coupler.Advise(&printer)) {
        detail = CallFailure("the service's events cannot be received (no connection to the service)");
    } else if (ClearLastServiceCallError(); !start()) {
        detail = CallFailure("the service did not start the work");
    } else {
        result = waiter.Run(timeoutSeconds, detail);
    }
    // Cleanup runs on every path because the waiter and printer are locals that must not receive
    // callbacks after Watch returns.
    coupler.Unadvise();
    if (CServerConnectionInstance* instance = CServerConnectionInstance::Current())
        instance->UnsubscribeStateChanges(&waiter);
    return result;
}

}  // namespace

WatchResult WatchScan(bool (*start)(), int timeoutSeconds, std::string& detail) {
    return Watch<CScanSinkCoupler, ScanPrinter>(start, timeoutSeconds, detail);
}

WatchResult WatchDefinitions(const std::string& package, int timeoutSeconds, std::string& detail) {
    // The lambda holds package by reference; this lasts because Watch has finished before
    // WatchDefinitions returns.
    return Watch<CDefsSinkCoupler, DefinitionsPrinter>(
        [&package] { return ClientUtils::ApplyThreatUpdate(package.c_str()); }, timeoutSeconds, detail);
}
