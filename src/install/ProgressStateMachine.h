#pragma once
// The installation itself, as the progress page walks it: download the product installer on a
// worker, run it silently and wait for its exit code, give a new product its first configuration
// through the product service, download and apply the first threat definitions, scan the running
// processes, and end with an outcome for the restart, finish or error page.
//
// One tick steps the state machine (OnTimer dispatches to one function per state). The wizard
// ticks once a second and leaves the finished page on its ten-second picture timer; unattended
// runs tick often and leave as soon as the work is done. The service's events arrive on the
// owning thread as calls to the sink overrides, which only store values and queue the handlers,
// so every decision is taken on a tick or a queued handler, never inside a call from the service.
//
// Lives on a thread that runs a Qt event loop and owns the service connection.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "install/InstallSteps.h"
#include "install/InstallStepsHandOver.h"
#include "install/PostInstallConfiguration.h"
#include "install/ProgressStates.h"
#include "service/SinkCoupler.h"
#include "service/SinkImplementations.h"

class CServerConnectionInstance;
namespace zavro::platform {
class Process;
}

// What the installation needs from the application object.
struct ProgressSettings {
    InstallStepsSettings download;     // the update-service request
    std::string installDir;            // m_strInstallDir
    bool updateMode = false;           // m_bUpdateMode
    uint16_t language = 1033;          // m_wLanguage
    std::string programName;           // the running installer's file name, without folder
    std::string installExeName;        // m_strInstallExeName: empty until state 0 reads or makes it
    int32_t installedProductCode = 0;  // m_nInstalledProductCode: the edition installed before
};

// How the run ended, for the page that follows.
struct ProgressOutcome {
    bool nothingToDo = false;  // the update service had nothing newer to install
    bool needRestart = false;  // the product installer asked for a restart (3010)
    bool installSucceeded = false;
    std::string errorText;  // empty: no error
};

// What the state machine shows and tells; the wizard's progress page or the unattended runner.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetStageText(const std::string& text) = 0;
    virtual void SetProgress(int position) = 0;
    // The slideshow's ten-second step (wizard only).
    virtual void NextPicture() {}
    // The state machine reached a new state (for progress reports and timing).
    virtual void StateEntered(int32_t /*state*/) {}
    // The run is over; the view moves on to the restart, finish or error page.
    virtual void PageDone(const ProgressOutcome& outcome) = 0;
};

struct ProgressTiming {
    std::chrono::milliseconds tick{1000};
    std::chrono::milliseconds picture{10000};
    // Leave as soon as the work is done instead of on the next picture step.
    bool leaveWhenDone = false;
    // How often states 6 and 9 check that the service still runs, and how long they wait for the
    // next event from a service that runs but says nothing.
    std::chrono::milliseconds serviceCheck{2000};
    std::chrono::milliseconds eventSilence{std::chrono::minutes(15)};
};

class CProgressStateMachine : public QObject,
                              public CTQThreatDefinitionsEventsSinkImpl,
                              public CTQScanControlEventsSinkImpl {
    Q_OBJECT
public:
    CProgressStateMachine(IProgressView& view, ProgressSettings settings, ProgressTiming timing = {});
    ~CProgressStateMachine() override;

    // The page was shown: state 0, the tick starts. Hidden: both timers stop.
    void Start();
    void Stop();

    // One step of the state machine, then the progress bar.
    void OnTimer();

    int32_t State() const { return m_handOver.State(); }
    const ProgressOutcome& Outcome() const { return m_outcome; }
    const ProgressSettings& Settings() const { return m_settings; }

    // Service events (on the owning thread, from inside the service's call).
    void ThreatDefMergeCB(int32_t reserved, int32_t status, int32_t count, int32_t index) override;
    void ScanProgressStateCB(int32_t state, bool flag) override;

    // The product installer's start as the log shows it, one command line: its file name, then the
    // Windows Installer options with INSTALLDIR (one trailing separator of the folder removed).
    static std::string InstallerCommandLine(const std::string& installerPath, const std::string& installDir);
    // The arguments the product installer is started with: the program, "-s" and "-v" with the
    // installer options as one argument, the folder quoted for the installer's own split of them
    // (any folder name reaches it whole, a quote or a trailing backslash in it too).
    static std::vector<std::string> InstallerArguments(const std::string& installerPath,
                                                       const std::string& installDir);

private:
    // One function per state that does something on a tick.
    void StateStart();
    void StateProductDownloaded();
    void StateInstalling();
    void StateDefinitionsDownloaded();
    void StateWaitingForEvents();
    void StateDefinitionsApplied();
    void StateStartScan();
    void StateFinished();

    // The queued handlers of the service's events.
    void OnThreatDefUpdateCB();
    void OnThreatDefUpdateCompleteCB(int32_t version, bool success);
    void OnScanProgressStateCB(int32_t state, bool flag);
    void OnScanCompleteCB(int32_t state);
    void OnPictureTimer();
    void OnPageDone();

    // A run before this one ended half-way (or left the product without definitions): this run
    // finishes the installation, also when there is nothing newer to install.
    void FindUnfinishedInstallation();
    void InstallSucceeded(uint32_t exitCode);
    void FirstConfiguration(bool scanConfigMissing, bool emailConfigMissing, bool apConfigMissing,
                            bool firewallConfigMissing, bool definitionsMissing);
    void ApplyDefinitions();
    void StartWorker(int32_t mode);
    bool ServiceStillThere();
    void Fail(const std::string& errorText);
    void SetState(int32_t state);
    // Tells the view of a state a download worker moved to.
    void NoticeWorkerState();
    void SetStage(uint32_t newInstallId, uint32_t updateId = 0);
    std::string LoadString(uint32_t id) const;
    void UpdateProgressBar();

    IProgressView& m_view;
    ProgressSettings m_settings;
    ProgressTiming m_timing;
    ProgressOutcome m_outcome;
    CInstallStepsHandOver m_handOver;  // m_nState and the download workers' fields
    std::unique_ptr<CInstallSteps> m_pInstallSteps;
    std::unique_ptr<zavro::platform::Process> m_pInstaller;
    std::unique_ptr<CServerConnectionInstance> m_pConnectionInstance;
    std::unique_ptr<CDefsSinkCoupler> m_pDefsSinkCoupler;
    std::unique_ptr<CScanSinkCoupler> m_pScanSinkCoupler;
    CPostInstallConfiguration m_configuration;
    std::string m_strInstallerPath;
    std::string m_strDefsPath;
    int32_t m_nReportedState = -1;
    bool m_bFinishInterrupted = false;
    int32_t m_nDefsStatus = 0;
    int32_t m_nDefsPackageCount = 0;
    int32_t m_nDefsPackageIndex = 0;
    QTimer m_tickTimer;
    QTimer m_pictureTimer;
    std::chrono::steady_clock::time_point m_lastEvent;
    std::chrono::steady_clock::time_point m_lastServiceCheck;
};
