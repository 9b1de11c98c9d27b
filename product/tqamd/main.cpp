// tqamd: the reference product service. It owns com.ostrel.TQAM on the system bus (or on the
// bus in ZAVRO_SERVICE_BUS), serves the product's nine objects and both event interfaces, keeps
// the configuration documents in the product's configuration folder, scans the running
// processes and applies definitions packages through the definitions engine. It runs in the
// foreground until SIGTERM or SIGINT, then releases its name and exits 0.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ActiveProtectionAdaptor.h"
#include "EmailAVAdaptor.h"
#include "FirewallAdaptor.h"
#include "FirewallWebFilterAdaptor.h"
#include "HIPSAdaptor.h"
#include "ProductFolders.h"
#include "ScanControlAdaptor.h"
#include "ServiceAdaptor.h"
#include "SoftwareUpdatesAdaptor.h"
#include "ThreatDefinitionsAdaptor.h"
#include "log/ClientLog.h"
#include "log/ClientLogger.h"
#include "platform/FileModes.h"
#include "platform/ProcessUmask.h"
#include "service/ComBus.h"
#include "service/ServiceInterfaces.h"

namespace {

// Printed verbatim for --help or -h, which end the process before anything else starts.
constexpr const char* kHelp = R"(usage: tqamd [--help]

tqamd: the reference ZAVRO product service. It owns the D-Bus name com.ostrel.TQAM and serves
/com/ostrel/TQAM/{Service,ActiveProtection,ScanControl,SoftwareUpdates,ThreatDefinitions,
EmailAV,Firewall,FirewallWebFilter,HIPS} with the interfaces of src/service/dbus. It runs in the
foreground until SIGTERM or SIGINT, then releases the name and exits 0.

Everyone may ask whether it runs, its install folder, the definitions' version and freshness
and the scan configuration; every other method is refused with E_ACCESSDENIED (0x80070005)
to anyone but root (or tqamd's own user).

ENVIRONMENT
  ZAVRO_SERVICE_BUS   the address of the bus to serve on (default: the system bus)
  ZAVRO_ROOT          the sandbox root: registry, configuration folder and log live below it
  TQAMD_FAULTS        injected faults, for tests, honoured only in a ZAVRO_ROOT sandbox (owned
                      by root and writable by no one else when tqamd runs as root); items
                      separated by ";"
                        fail:Object.Method=0x80004005   refuse the call with that HRESULT
                        delay:Object.Method=MS          answer MS milliseconds late
                        hang:Object.Method              never answer the call
                        exit-during:scan|merge          exit (status 3) in the middle of it
                        hang-during:scan                hang the scan as a read that never
                                                        returns would
  TQAMD_FAULTS_FILE   a file with more such items, read again at every call
  TQAMD_SCAN_FILE_MAX_BYTES, TQAMD_SCAN_FILE_MAX_MS
                      for tests, in such a sandbox only: how many bytes the scan reads of one
                      file and for how many milliseconds (default 536870912 and 20000)

SCAN
  The scan reads every running program (with a deep scan every mapped file, and the configured
  paths) up to the limits above; a larger or slower file is skipped, as is a file on a FUSE file
  system whose daemon is not root's, or one that another account owns on a network file system
  (nfs, cifs, 9p and the like), where a read could wait for ever. Each skipped file is logged and
  printed on standard error with why, and counted in the scan's summary event. On SIGTERM a
  running scan stops between two reads; one stuck in a read is left behind after 5 s.

FILES
  <CommonAppData>/Ostrel Software/AntiMalware/{ServiceConfig,ScanConfig,SoftwareUpdateConfig,
    EMailAVConfig,APConfig,FirewallConfig}.xml   the configuration documents
  <CommonAppData>/Ostrel Software/AntiMalware/Logs/TQAMService.csv   the service's log
  <INSTALLDIR>/libtqte.so                        the definitions engine; as root only when it
                      and its folders belong to root and no one else can write them; when not
                      root, else libtqte.so from the library search
  <INSTALLDIR>/Definitions/CatID.vdx             the engine's catalog (date and freshness)
  INSTALLDIR is the value of that name under HKLM "Software\VODUZad".

EXIT STATUS
  0 stopped by a signal, 1 the bus or the name could not be had, 2 bad usage.
)";

// How long a stopping service waits for a merge or a scan still under way.
constexpr std::chrono::seconds kWorkerGrace{5};

// A self-pipe that turns a signal into an event-loop wakeup: the handler writes to the second end
// and the notifier watches the first. Both stay -1 until pipe2 succeeds.
int g_signalPipe[2] = {-1, -1};

// An exception that escapes a call's handler is logged and the service keeps serving; the
// caller gets no answer, which its time-out reports as a failure.
class ServiceApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Every incoming call is dispatched through notify, so catching here keeps one failing handler
    // from ending the process; false reports the event as not handled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ClientLog(LOG_LEVEL_ERROR, "TQAMService", "main", "A call ended in an error: %s", e.what());
        } catch (...) {
            ClientLog(LOG_LEVEL_ERROR, "TQAMService", "main", "A call ended in an unknown error.");
        }
        return false;
    }
};

// Does only a one-byte write, which is async-signal-safe; the event loop does the real work. A
// byte already waiting in the pipe is enough to trigger the quit.
void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Without a configuration folder, or when the Logs folder cannot be created, no logger instance is
// installed.
void StartLog() {
    std::string folder = ConfigurationFolder();
    if (folder.empty() ||
        !zavro::platform::CreateFolderTree(folder + "/Logs", zavro::platform::kSharedFolderMode))
        return;
    auto logger = std::make_shared<CClientLogger>();
    logger->Configure(folder + "/Logs", "TQAMService");
    logger->SetThreshold(LOG_LEVEL_VERBOSE);
    CClientLogger::SetInstance(logger);
}

// The adaptor gets the object as its Qt parent, which owns it. ExportAdaptors publishes only the
// adaptor's interfaces, at a path such as /com/ostrel/TQAM/ThreatDefinitions for Name()
// "ThreatDefinitions".
template <class Object, class Adaptor>
bool Export(QDBusConnection& bus, Object& object) {
    new Adaptor(&object);
    const QString path = QStringLiteral("/com/ostrel/TQAM/") + QString::fromLatin1(object.Name());
    if (bus.registerObject(path, &object, QDBusConnection::ExportAdaptors)) return true;
    std::fprintf(stderr, "tqamd: cannot export %s: %s\n", path.toUtf8().constData(),
                 bus.lastError().message().toUtf8().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Called first, before any file or folder is created.
    zavro::platform::UseRootUmaskWhenRoot();
    // The first argument decides: any argument but --help or -h ends with status 2, so a --help
    // after an unknown argument is never seen.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        std::fprintf(stderr, "tqamd: unknown argument \"%s\"\n%s", argv[i], "usage: tqamd [--help]\n");
        return 2;
    }
    // Created before the socket notifier below, which needs an application object to deliver its
    // events.
    ServiceApplication application(argc, argv);
    StartLog();
    ClientLog(LOG_LEVEL_TRACE, "TQAMService", "main", "tqamd starting (process %d).",
              static_cast<int>(::getpid()));

    // O_CLOEXEC keeps the pipe out of child processes. On failure the process exits 1 before any
    // handler could write to it.
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return 1;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    // activated fires from the event loop when a byte arrives, so quit runs on the main thread
    // instead of inside the handler.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    // The handlers are installed only after the pipe exists, so OnSignal never writes to -1.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    QDBusConnection bus = zavro::service::ServiceBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tqamd: cannot connect to the bus: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }

    // The objects live on main's stack, so they outlast the event loop. They are destroyed in
    // reverse order only when main returns normally.
    CServiceObject service;
    CActiveProtectionObject activeProtection;
    CScanControlObject scanControl;
    CSoftwareUpdatesObject softwareUpdates;
    CThreatDefinitionsObject threatDefinitions;
    CEmailAVObject emailAV;
    CFirewallObject firewall;
    CFirewallWebFilterObject webFilter;
    CHIPSObject hips;
    // The chain stops at the first export that fails and exits 1 without claiming the name.
    if (!Export<CServiceObject, ServiceAdaptor>(bus, service) ||
        !Export<CActiveProtectionObject, ActiveProtectionAdaptor>(bus, activeProtection) ||
        !Export<CScanControlObject, ScanControlAdaptor>(bus, scanControl) ||
        !Export<CSoftwareUpdatesObject, SoftwareUpdatesAdaptor>(bus, softwareUpdates) ||
        !Export<CThreatDefinitionsObject, ThreatDefinitionsAdaptor>(bus, threatDefinitions) ||
        !Export<CEmailAVObject, EmailAVAdaptor>(bus, emailAV) ||
        !Export<CFirewallObject, FirewallAdaptor>(bus, firewall) ||
        !Export<CFirewallWebFilterObject, FirewallWebFilterAdaptor>(bus, webFilter) ||
        !Export<CHIPSObject, HIPSAdaptor>(bus, hips))
        return 1;

    // The name last: once it has an owner, clients find every object in place.
    const QString name = QString::fromLatin1(kTQAMBusName);
    // Fails when another process already owns the name, among other causes; this gives exit status
    // 1.
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "tqamd: cannot own %s: %s\n", kTQAMBusName,
                     bus.lastError().message().toUtf8().constData());
        ClientLog(LOG_LEVEL_ERROR, "TQAMService", "main", "Cannot own %s.", kTQAMBusName);
        return 1;
    }
    ClientLog(LOG_LEVEL_TRACE, "TQAMService", "main", "Serving %s as %s.", kTQAMBusName,
              bus.baseService().toUtf8().constData());
    std::fprintf(stderr, "tqamd: serving %s\n", kTQAMBusName);

    // Blocks until quit; the quit coming from the signal pipe makes it return 0, which becomes the
    // exit status.
    int status = application.exec();
    // The name is released before the workers are waited on, so clients stop finding the service
    // while it winds down.
    bus.unregisterService(name);
    ClientLog(LOG_LEVEL_TRACE, "TQAMService", "main", "tqamd stopped; %s released.", kTQAMBusName);
    // A running scan is asked to stop; a merge runs on. Each gets the grace.
    const bool scanEnded = scanControl.StopScan(kWorkerGrace);
    // Each wait can take the full kWorkerGrace, so a stop with both workers stuck takes about 10
    // s.
    const bool mergeEnded = threatDefinitions.WaitForMerge(kWorkerGrace);
    if (!scanEnded || !mergeEnded) {
        // A scan stuck in a read, or an engine stuck on its input. The engine puts new
        // definitions in place as a whole and the scan changes nothing, so leaving either
        // half-way loses nothing, and a signal must stop the service.
        ClientLog(LOG_LEVEL_ERROR, "TQAMService", "main", "%s%s%s still running; leaving it.",
                  scanEnded ? "" : "A scan", !scanEnded && !mergeEnded ? " and " : "",
                  mergeEnded ? "" : "a definitions merge");
        // The logger is released and stdio flushed by hand because _exit runs no cleanup. _exit is
        // needed since a normal return would destroy the objects, and ~CWorkerThread would join a
        // thread that may never end.
        CClientLogger::SetInstance(nullptr);
        std::fflush(nullptr);
        ::_exit(status);
    }
    // The logger instance is released before the service objects go out of scope at return.
    CClientLogger::SetInstance(nullptr);
    return status;
}
