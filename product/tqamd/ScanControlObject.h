#pragma once
// /com/ostrel/TQAM/ScanControl: the scan configuration and the running-process scan, reported
// to the advised sinks with the scanner states of service/dbus/ServiceStatus.h: kScanStarting,
// kScanScanning while the processes are scanned, then kScanFinished or kScanFailed. Every item
// the scan leaves alone is logged with why, printed on standard error and counted in the
// final summary (ScanProgressDetailsCB_Ex's ninth value).

#include <QDBusObjectPath>
#include <QString>
#include <atomic>
#include <chrono>

#include "ConfigObjects.h"
#include "EventSinks.h"
#include "ProcessScanner.h"
#include "WorkerThread.h"

class CScanControlObject : public CConfigObject {
    Q_OBJECT
public:
    CScanControlObject();
    ~CScanControlObject() override;

    // Starts a scan of the kind (2, the running processes) and returns; busy while one runs.
    void Scan(int kind);
    uint Advise(const QDBusObjectPath& sink);
    void Unadvise(uint cookie);

    // Asks a running scan to stop and waits up to limit for it to end; false when it still runs
    // (stuck in a read that never returns), which the service then leaves behind when it stops.
    bool StopScan(std::chrono::milliseconds limit);

private:
    void SendState(int32_t state, bool flag);
    void SendDetails(const ScanProgress& progress);
    // On the scanning thread: the record of an item the scan left alone.
    void RecordSkipped(const std::string& path, const std::string& why) const;
    void Finish(bool ok, const ScanProgress& result);
    // Writes the time and kind of a finished scan into the scan configuration.
    void RecordLastScan(int32_t kind);

    CEventSinks m_sinks;
    std::atomic<bool> m_stop{false};
    CWorkerThread m_worker;
    bool m_bScanning = false;
};
