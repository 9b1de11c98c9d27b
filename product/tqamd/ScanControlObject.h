#pragma once
// /com/ostrel/TQAM/ScanControl: the scan configuration and the running-process scan, reported
// to the advised sinks with the scanner states of service/dbus/ServiceStatus.h: kScanStarting,
// kScanScanning while the processes are scanned, then kScanFinished or kScanFailed.

#include <QDBusObjectPath>
#include <QString>
#include <atomic>
#include <thread>

#include "ConfigObjects.h"
#include "EventSinks.h"
#include "ProcessScanner.h"

class CScanControlObject : public CConfigObject {
    Q_OBJECT
public:
    CScanControlObject();
    ~CScanControlObject() override;

    // Starts a scan of the kind (2, the running processes) and returns; busy while one runs.
    void Scan(int kind);
    uint Advise(const QDBusObjectPath& sink);
    void Unadvise(uint cookie);

private:
    void SendState(int32_t state, bool flag);
    void SendDetails(const ScanProgress& progress);
    void Finish(bool ok, const ScanProgress& result);
    // Writes the time and kind of a finished scan into the scan configuration.
    void RecordLastScan(int32_t kind);

    CEventSinks m_sinks;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    bool m_bScanning = false;
};
