#pragma once
// /com/ostrel/TQAM/ThreatDefinitions: the local definitions (version from the engine, date and
// freshness from the engine's catalog, Definitions/CatID.vdx in the install folder) and the
// merge of a definitions package through the engine, reported to the advised sinks with
// ThreatDefMergeCB and the statuses of service/dbus/ServiceStatus.h (a missing engine is
// kMergeFailed).

#include <QDBusObjectPath>
#include <QString>
#include <chrono>
#include <utility>

#include "EventSinks.h"
#include "ServiceObjectBase.h"
#include "WorkerThread.h"

class CThreatDefinitionsObject : public CServiceObjectBase {
    Q_OBJECT
public:
    // Definitions older than this are not fresh.
    static constexpr int kFreshDays = 7;

    CThreatDefinitionsObject();
    ~CThreatDefinitionsObject() override;

    uint GetLocalDefVersion(const QString& date, QString& definitionsDate);
    bool GetDefFreshness();
    // Starts the merge and returns; refused for a package that does not exist or while a merge runs.
    void ApplyThreatUpdate(const QString& path);
    uint Advise(const QDBusObjectPath& sink);
    void Unadvise(uint cookie);

    // Waits up to limit for a running merge to end; false when it still runs (an engine stuck
    // on its input), which the service then leaves behind when it stops.
    bool WaitForMerge(std::chrono::milliseconds limit);

private:
    void StartMerge(const std::string& package);
    // The merge itself, on the worker thread: its final status and the log's message.
    std::pair<int32_t, std::string> Merge(const std::string& package);
    void SendMerge(int32_t status, int32_t count, int32_t index);
    void Finish(int32_t status, const std::string& message);

    CEventSinks m_sinks;
    CWorkerThread m_worker;
    bool m_bMerging = false;
};
