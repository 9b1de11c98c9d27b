/*
 * Serves the scan control object: Scan checks the request, reads the options and starts
 * RunProcessScan on the worker thread. The worker never calls the sinks itself. It queues
 * SendState, SendDetails and finally Finish onto this object's thread, where Finish joins the
 * worker, clears the busy flag, records the scan and announces the end. m_stop is shared with the
 * worker and ends a scan between items.
 */
#include "ScanControlObject.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <future>

#include "ConfigStore.h"
#include "Faults.h"
#include "ScanControlEventsProxy.h"
#include "ServiceExit.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "service/dbus/ServiceStatus.h"

using namespace zavro::platform;
using namespace zavro::service::status;

CScanControlObject::CScanControlObject()
    : CConfigObject("ScanControl", ConfigKind::Scan), m_sinks("ScanControl") {
    // Every change to the scan configuration is passed on to all advised sinks.
    connect(this, &CConfigObject::ConfigChanged, this, [this] {
        m_sinks.Send<ScanControlEventsProxy>("ScanControlConfigChangeCB", [](ScanControlEventsProxy& sink) {
            return sink.ScanControlConfigChangeCB();
        });
    });
}

CScanControlObject::~CScanControlObject() {
    // Only raises the stop flag; it does not wait for the scan here.
    m_stop = true;
}

bool CScanControlObject::StopScan(std::chrono::milliseconds limit) {
    m_stop = true;
    return m_worker.WaitFor(limit);
}

void CScanControlObject::Scan(int kind) {
    if (Intercept("Scan")) return;
    // The kind is checked before the busy flag, so a wrong kind is refused as invalid even while a
    // scan runs.
    if (kind != 2) {
        Refuse("Scan", E_INVALIDARG, "only the running-process scan (2) is offered");
        return;
    }
    if (m_bScanning) {
        Refuse("Scan", HRESULT_FROM_WIN32(ERROR_BUSY), "a scan is already running");
        return;
    }
    std::u16string config;
    std::string error;
    // A configuration that cannot be read leaves config empty, and the options fall back to
    // scanning the processes only.
    ReadConfig(ConfigKind::Scan, config, error);
    ScanOptions options = ScanOptionsFromConfig(config, static_cast<uint32_t>(kind));
    // The read limits always come from ScanReadLimits, whatever the configuration says.
    options.limits = ScanReadLimits();
    Log(LOG_LEVEL_TRACE, "Scan",
        std::string("Scanning the running processes") +
            (options.processes ? "" : " (process scanning is off)") + (options.deep ? ", deep" : "") + ", " +
            std::to_string(options.paths.size()) + " configured path(s), at most " +
            std::to_string(options.limits.maxBytes) + " bytes and " +
            std::to_string(options.limits.maxTime.count()) + " ms for one file.");
    // Read once, before the scan starts, so a hang fault added later does not reach this scan.
    const bool hang = CurrentFaults().hangDuring.count("scan") > 0;

    m_bScanning = true;
    // Cleared for each new scan, since StopScan or the destructor may have left it set.
    m_stop = false;
    // The caller has its answer before the first event is sent.
    QMetaObject::invokeMethod(
        this, [this] { SendState(kScanStarting, false); }, Qt::QueuedConnection);
    m_worker.Start([this, options, hang] {
        ScanProgress result;
        ScanObserver observer;
        // Runs on the scanning thread, so the progress is copied into the queued call while the
        // scanner keeps changing its own copy.
        observer.progress = [this](const ScanProgress& now) {
            QMetaObject::invokeMethod(
                this, [this, now] { SendDetails(now); }, Qt::QueuedConnection);
        };
        observer.skipped = [this](const std::string& path, const std::string& why) {
            RecordSkipped(path, why);
        };
        QMetaObject::invokeMethod(
            this, [this] { SendState(kScanScanning, false); }, Qt::QueuedConnection);
        if (hang) {
            // Stands in for a read that never returns: neither the stop flag nor a signal ends it.
            Log(LOG_LEVEL_ERROR, "Scan", "Injected fault: the scan hangs as in a read that never returns.");
            // The promise is never fulfilled, so this thread waits until the process ends.
            std::promise<void>().get_future().wait();
        }
        bool ok = false;
        // A thrown error still reaches Finish, as a failed scan, so the busy flag is cleared.
        try {
            ok = RunProcessScan(options, observer, m_stop, result);
        } catch (const std::exception& e) {
            Log(LOG_LEVEL_ERROR, "Scan", std::string("The scan stopped: ") + e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, ok, result] { Finish(ok, result); }, Qt::QueuedConnection);
    });
}

void CScanControlObject::SendState(int32_t state, bool flag) {
    m_sinks.Send<ScanControlEventsProxy>("ScanProgressStateCB", [=](ScanControlEventsProxy& sink) {
        return sink.ScanProgressStateCB(state, flag);
    });
}

void CScanControlObject::SendDetails(const ScanProgress& p) {
    // Capturing p by reference holds because Send makes every call before it returns.
    m_sinks.Send<ScanControlEventsProxy>("ScanProgressDetailsCB", [&](ScanControlEventsProxy& sink) {
        return sink.ScanProgressDetailsCB(p.processesScanned, p.processesTotal, p.modulesScanned,
                                          p.filesScanned, p.unreadable, p.percent, p.elapsedSeconds,
                                          p.currentPid);
    });
    // Checked at each details report, so the injected exit comes after at least one progress
    // report has been sent.
    if (CurrentFaults().exitDuring.count("scan")) {
        Log(LOG_LEVEL_ERROR, "Scan", "Injected fault: exiting in the middle of the scan.");
        ExitAfterSending();
    }
}

void CScanControlObject::RecordSkipped(const std::string& path, const std::string& why) const {
    Log(LOG_LEVEL_ERROR, "Scan", "Skipped " + path + ": " + why + ".");
    std::fprintf(stderr, "tqamd: scan skipped %s: %s\n", path.c_str(), why.c_str());
}

void CScanControlObject::Finish(bool ok, const ScanProgress& r) {
    // Finish is queued as the worker's last step, so the join waits only for the thread to return.
    m_worker.Join();
    m_bScanning = false;
    Log(ok ? LOG_LEVEL_TRACE : LOG_LEVEL_ERROR, "Scan",
        (ok ? "Scan finished: " : "Scan failed: ") + std::to_string(r.processesScanned) + " process(es), " +
            std::to_string(r.modulesScanned) + " module(s), " + std::to_string(r.filesScanned) +
            " file(s), " + std::to_string(r.unreadable) + " unreadable, " + std::to_string(r.skipped) +
            " skipped.");
    if (ok) {
        m_sinks.Send<ScanControlEventsProxy>("ScanProgressDetailsCB_Ex", [&](ScanControlEventsProxy& sink) {
            // The percent is fixed at 100 and the current process at 0; the ninth value carries
            // the skipped count.
            return sink.ScanProgressDetailsCB_Ex(r.processesScanned, r.processesTotal, r.modulesScanned,
                                                 r.filesScanned, r.unreadable, 100, r.elapsedSeconds, 0,
                                                 r.skipped, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        });
    }
    // Recorded before the end is announced, so that whoever reads the configuration on the
    // announcement finds this scan in it.
    if (ok) RecordLastScan(2);
    SendState(ok ? kScanFinished : kScanFailed, true);
}

void CScanControlObject::RecordLastScan(int32_t kind) {
    std::u16string text;
    std::string error;
    TqXmlScanConfig::CScanConfig config;
    // An empty configuration is not an error, and the record then starts from a default document.
    // An unreadable one is left as it is rather than overwritten.
    if (FAILED(ReadConfig(ConfigKind::Scan, text, error)) ||
        (!text.empty() && !lmx::Deserialize(text, config))) {
        Log(LOG_LEVEL_ERROR, "Scan",
            "The scan could not be recorded: the scan configuration is unreadable. " + error);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // Local time as "YYYY-MM-DD HH:MM:SS", 19 characters, which fits the buffer.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    config.SetLastScanDateTime(stamp);
    config.SetLastScanType(kind);
    if (!lmx::Serialize(config, text) || FAILED(WriteConfig(ConfigKind::Scan, text, error)))
        Log(LOG_LEVEL_ERROR, "Scan", "The scan could not be recorded in the scan configuration. " + error);
}

uint CScanControlObject::Advise(const QDBusObjectPath& sink) {
    if (Intercept("Advise")) return 0;
    // The owner is the caller's bus name, taken from the message, so the sink is dropped when that
    // caller leaves the bus.
    return m_sinks.Add<ScanControlEventsProxy>(message().service(), sink.path());
}

void CScanControlObject::Unadvise(uint cookie) {
    if (Intercept("Unadvise")) return;
    if (!m_sinks.Remove(cookie)) Refuse("Unadvise", CONNECT_E_NOCONNECTION, "no sink has that cookie");
}
