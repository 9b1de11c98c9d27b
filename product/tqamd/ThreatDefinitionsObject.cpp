/*
 * Serves the definitions object. Version, date and freshness are answered at once from the engine
 * and the catalog file's modification time. A package merge runs in stages: ApplyThreatUpdate
 * checks the package, sets m_bMerging and asks every sink. Only when no sink holds it back does
 * Merge start on the worker thread. Progress and the result are posted back to the object's
 * thread, where Finish joins the worker, clears the flag and reports to the sinks that Advise
 * added.
 */
#include "ThreatDefinitionsObject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "DefinitionsEngine.h"
#include "Faults.h"
#include "ProductFolders.h"
#include "ServiceExit.h"
#include "ThreatDefinitionsEventsProxy.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "quorl/tqte.h"
#include "service/dbus/ServiceStatus.h"

using namespace zavro::platform;
using namespace zavro::service::status;

namespace {

// The catalog's modification time; false when there is none.
bool CatalogTime(time_t& when) {
    std::string folder = DefinitionsFolder();
    struct stat info {};
    if (folder.empty() || ::stat((folder + "/CatID.vdx").c_str(), &info) != 0) return false;
    when = info.st_mtime;
    return true;
}

}  // namespace

CThreatDefinitionsObject::CThreatDefinitionsObject()
    : CServiceObjectBase("ThreatDefinitions"), m_sinks("ThreatDefinitions") {}

CThreatDefinitionsObject::~CThreatDefinitionsObject() = default;

bool CThreatDefinitionsObject::WaitForMerge(std::chrono::milliseconds limit) {
    return m_worker.WaitFor(limit);
}

uint CThreatDefinitionsObject::GetLocalDefVersion(const QString& date, QString& definitionsDate) {
    // The caller's date is echoed first, so an intercepted or refused call still hands something
    // back; on success it becomes the catalog time, or empty.
    definitionsDate = date;
    if (Intercept("GetLocalDefVersion")) return 0;
    CDefinitionsEngine engine;
    if (!engine.IsLoaded()) {
        Refuse("GetLocalDefVersion", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), engine.Description());
        return 0;
    }
    uint32_t version = 0;
    if (!engine.Version(version)) {
        Refuse("GetLocalDefVersion", E_FAIL,
               "the engine " + engine.Description() + " cannot tell its version");
        return 0;
    }
    time_t when;
    if (CatalogTime(when)) {
        char text[32];
        struct tm utc {};
        ::gmtime_r(&when, &utc);
        // Formatted in UTC: an mtime of 0 gives "1970-01-01 00:00:00", 19 characters plus the
        // terminator, which fit in text.
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
        definitionsDate = QString::fromLatin1(text);
    } else {
        definitionsDate.clear();
    }
    return version;
}

bool CThreatDefinitionsObject::GetDefFreshness() {
    if (Intercept("GetDefFreshness")) return false;
    time_t when;
    // Fresh only when a catalog exists and is younger than kFreshDays; with 7 days the cutoff is
    // 604800 seconds.
    return CatalogTime(when) && std::difftime(std::time(nullptr), when) < kFreshDays * 24 * 3600.0;
}

void CThreatDefinitionsObject::ApplyThreatUpdate(const QString& path) {
    if (Intercept("ApplyThreatUpdate")) return;
    const std::string package = path.toStdString();
    // The flag is set before the sinks are asked, not when the worker starts, so a second request
    // made during the client round is refused as well.
    if (m_bMerging) {
        Refuse("ApplyThreatUpdate", HRESULT_FROM_WIN32(ERROR_BUSY), "a definitions merge is already running");
        return;
    }
    struct stat info {};
    // access checks the read right of tqamd's real user, not only that the path exists.
    if (package.empty() || ::stat(package.c_str(), &info) != 0 || ::access(package.c_str(), R_OK) != 0) {
        Refuse("ApplyThreatUpdate", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
               "cannot read the package " + package);
        return;
    }
    // A FIFO or a device would hold the merge (and with it every later one) for as long as it
    // gives no end of data.
    if (!S_ISREG(info.st_mode)) {
        Refuse("ApplyThreatUpdate", E_INVALIDARG, "the package " + package + " is not a regular file");
        return;
    }
    m_bMerging = true;
    Log(LOG_LEVEL_TRACE, "ApplyThreatUpdate", "Asking the clients before applying " + package + ".");
    // Clients are asked first; the merge starts once all have answered (or timed out).
    m_sinks.Ask<ThreatDefinitionsEventsProxy>(
        "ThreatDefinitionsPreUpdateCB",
        [](ThreatDefinitionsEventsProxy& sink) {
            return QDBusPendingCall(sink.ThreatDefinitionsPreUpdateCB());
        },
        [this, package](bool heldBack) {
            // When a client objects the merge never starts, but Finish still runs, so m_bMerging
            // is cleared and the refusal reaches the sinks.
            if (heldBack)
                Finish(kMergeRefused, "A client held the update back; " + package + " was not applied.");
            else
                StartMerge(package);
        });
}

void CThreatDefinitionsObject::StartMerge(const std::string& package) {
    m_worker.Start([this, package] {
        std::pair<int32_t, std::string> result;
        // Catching here turns a std::exception from Merge into kMergeFailed, so the result still
        // reaches Finish.
        try {
            result = Merge(package);
        } catch (const std::exception& e) {
            result = {kMergeFailed, "The merge of " + package + " stopped: " + e.what() + "."};
        }
        // Finish is queued onto the object's thread instead of being called here because it joins
        // m_worker, which this very thread cannot do.
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result.first, result.second); }, Qt::QueuedConnection);
    });
}

std::pair<int32_t, std::string> CThreatDefinitionsObject::Merge(const std::string& package) {
    CDefinitionsEngine engine;
    if (!engine.IsLoaded())
        return {kMergeFailed, "Cannot apply " + package + ": " + engine.Description() + "."};
    uint32_t before = 0;
    bool knewBefore = engine.Version(before);
    // Each engine progress report is queued to the object's thread as a kMergeProgress event, with
    // total as count and completed as index.
    CDefinitionsEngine::Outcome outcome = engine.Apply(package, [this](int32_t completed, int32_t total) {
        QMetaObject::invokeMethod(
            this, [this, completed, total] { SendMerge(kMergeProgress, total, completed); },
            Qt::QueuedConnection);
    });
    if (!outcome.applied) {
        // A corrupt package maps to kMergeRefused, a copy failure to kMergeCopyFailed, and any
        // other error to kMergeFailed.
        int32_t status = outcome.errorCode == TQCS_ERROR_DEFINITIONS_CORRUPT ? kMergeRefused
                         : outcome.errorCode == TQCS_ERROR_COPY_FAILED       ? kMergeCopyFailed
                                                                             : kMergeFailed;
        return {status, "The engine did not apply " + package + " (error " +
                            std::to_string(outcome.errorCode) + ": " + outcome.errorText + ")."};
    }
    uint32_t after = 0;
    // Nothing newer only when both versions were read and match. If the version before could not
    // be read, the merge counts as complete.
    if (engine.Version(after) && knewBefore && after == before)
        return {kMergeNothingNewer, "Nothing newer in " + package + "; the definitions stay at version " +
                                        std::to_string(after) + "."};
    return {kMergeComplete,
            "Applied " + package + "; the definitions are now at version " + std::to_string(after) + "."};
}

void CThreatDefinitionsObject::SendMerge(int32_t status, int32_t count, int32_t index) {
    m_sinks.Send<ThreatDefinitionsEventsProxy>("ThreatDefMergeCB", [=](ThreatDefinitionsEventsProxy& sink) {
        return sink.ThreatDefMergeCB(0, status, count, index);
    });
    // The exit fault is checked after the progress event has been sent, so the first progress
    // event ends the process.
    if (status == kMergeProgress && CurrentFaults().exitDuring.count("merge")) {
        Log(LOG_LEVEL_ERROR, "ApplyThreatUpdate", "Injected fault: exiting in the middle of the merge.");
        ExitAfterSending();
    }
}

void CThreatDefinitionsObject::Finish(int32_t status, const std::string& message) {
    // The worker has posted this call as its last act, so the join returns promptly. When the
    // merge was never started there is no thread and Join does nothing.
    m_worker.Join();
    m_bMerging = false;
    Log(status == kMergeComplete || status == kMergeNothingNewer ? LOG_LEVEL_TRACE : LOG_LEVEL_ERROR,
        "ApplyThreatUpdate", message);
    // The final status goes out with count and index 0; only kMergeComplete also tells the sinks
    // that the configuration changed.
    SendMerge(status, 0, 0);
    if (status == kMergeComplete)
        m_sinks.Send<ThreatDefinitionsEventsProxy>(
            "ThreatDefinitionsConfigChangeCB",
            [](ThreatDefinitionsEventsProxy& sink) { return sink.ThreatDefinitionsConfigChangeCB(); });
}

uint CThreatDefinitionsObject::Advise(const QDBusObjectPath& sink) {
    if (Intercept("Advise")) return 0;
    // The sink is kept under the caller's unique bus name and its object path; the cookie returned
    // is what Unadvise takes.
    return m_sinks.Add<ThreatDefinitionsEventsProxy>(message().service(), sink.path());
}

void CThreatDefinitionsObject::Unadvise(uint cookie) {
    if (Intercept("Unadvise")) return;
    if (!m_sinks.Remove(cookie)) Refuse("Unadvise", CONNECT_E_NOCONNECTION, "no sink has that cookie");
}
