/*
 * Drives the installation's progress page as a state machine ticked by m_tickTimer, with OnTimer
 * running the handler of the current state. CInstallSteps workers download the product and the
 * definitions and move the state on through m_handOver; NoticeWorkerState passes those moves to
 * the view. The path runs from start, through the product download, to the installer process
 * polled for its exit code. InstallSucceeded then gives the first configuration through
 * m_configuration and, when needed, starts the definitions download, which is applied by the
 * service and followed by the running-process scan. Service events come through the sink couplers
 * and are posted back as queued calls. Their handlers check the state, so only the first ending
 * counts, and every path ends in StateDone, where the picture timer hands m_outcome to the view.
 */
#include "install/ProgressStateMachine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <cwchar>

#include "detection/InstallerLogScan.h"
#include "install/DownloadFolder.h"
#include "install/FailureCause.h"
#include "install/InstallationUnderway.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "quorl/quorl.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"
#include "service/ServiceExistsEvent.h"
#include "service/dbus/ServiceStatus.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

using zavro::platform::RegistryHive;
using zavro::platform::RegistryKey;
using namespace zavro::service::status;

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kOnTimer = "CPageProgress::OnTimer";
// Registry key under LocalMachine read for InstallEXEName and INSTALLDIR and written for
// InstallEXEName; kPathChars is the length limit passed to each QueryString.
constexpr const char* kProductKey = "Software\\VODUZad";
constexpr size_t kPathChars = 260;

// Both kExitSuccess and kExitRestartRequired count as a successful install; the latter also sets
// needRestart. kExitInstallFailure makes StateInstalling look in the installer's log for a
// message.
constexpr uint32_t kExitSuccess = 0;
constexpr uint32_t kExitRestartRequired = 3010;
constexpr uint32_t kExitInstallFailure = 1603;

// True when anything exists at the path, whatever its type or permissions.
bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The text after the last '/', or the whole path without one: "/tmp/a/setup" gives "setup", and a
// trailing slash gives an empty name.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// wcstol's reading of a version text: leading digits, else 0.
int32_t VersionNumber(const std::string& text) {
    // Each char is widened on its own. For example, "1234.5" gives 1234 and "abc" gives 0.
    const std::wstring wide(text.begin(), text.end());
    return static_cast<int32_t>(std::wcstol(wide.c_str(), nullptr, 10));
}

}  // namespace

// The position in kNames is the state number, so the list follows the ProgressState values 0 to
// 12. Any number outside them gives "?".
const char* ProgressStateName(int32_t state) {
    static constexpr const char* kNames[] = {
        "StateStart",
        "StateDownloadingProduct",
        "StateProductDownloaded",
        "StateInstalling",
        "StateDownloadingDefinitions",
        "StateDefinitionsDownloaded",
        "StateApplyingDefinitions",
        "StateDefinitionsApplied",
        "StateStartScan",
        "StateScanning",
        "StateCompleted",
        "StateFailed",
        "StateDone",
    };
    if (state < 0 || state >= static_cast<int32_t>(std::size(kNames))) return "?";
    return kNames[state];
}

// m_configuration reads the member m_settings, which already holds the moved settings, not the
// moved-from parameter. The timers are only set up and connected here; nothing runs until Start.
CProgressStateMachine::CProgressStateMachine(IProgressView& view, ProgressSettings settings,
                                             ProgressTiming timing)
    : m_view(view),
      m_settings(std::move(settings)),
      m_timing(timing),
      m_configuration(m_settings.download.productCode) {
    m_tickTimer.setInterval(m_timing.tick);
    m_pictureTimer.setInterval(m_timing.picture);
    connect(&m_tickTimer, &QTimer::timeout, this, &CProgressStateMachine::OnTimer);
    connect(&m_pictureTimer, &QTimer::timeout, this, &CProgressStateMachine::OnPictureTimer);
}

// Stopping the timers first keeps a tick from starting new work while the worker is waited for.
CProgressStateMachine::~CProgressStateMachine() {
    Stop();
    // A running download writes into this object until it returns.
    if (m_pInstallSteps) m_pInstallSteps->Wait();
    // The couplers unadvise through the connection, so they go first.
    m_pDefsSinkCoupler.reset();
    m_pScanSinkCoupler.reset();
    m_pConnectionInstance.reset();
}

void CProgressStateMachine::Start() {
    // An update of nothing would install the product without its configuration, definitions and
    // scan, and report it protected.
    if (m_settings.updateMode && m_settings.installedProductCode == 0) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, "CPageProgress::OnShowWindow",
                  "Update mode was asked for, but no product is installed: this is a new installation.");
        m_settings.updateMode = false;
    }
    // Comes after the update-mode correction above, because SetStage picks the update text from
    // updateMode.
    SetStage(IDS_DOWNLOADING_SOFTWARE, IDS_DOWNLOADING_UPDATE);
    SetState(ProgressState::StateStart);
    m_tickTimer.start();
}

void CProgressStateMachine::Stop() {
    m_tickTimer.stop();
    m_pictureTimer.stop();
}

namespace {

// The installer options of the -v argument, split by the installer with the Windows rules.
std::string InstallerOptions(const std::string& installDir) {
    // One trailing slash is dropped before quoting, so "/opt/x/" gives INSTALLDIR= followed by the
    // quoted "/opt/x", then " /qn /norestart".
    std::string folder = installDir;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return "INSTALLDIR=" + zavro::platform::QuoteCommandLineArgument(folder) + " /qn /norestart";
}

}  // namespace

// Used here only for the log record in StateProductDownloaded; the process itself is started from
// InstallerArguments. The whole option text is quoted once more as the -v value.
std::string CProgressStateMachine::InstallerCommandLine(const std::string& installerPath,
                                                        const std::string& installDir) {
    return FileName(installerPath) + " -s -v" +
           zavro::platform::QuoteCommandLineArgument(InstallerOptions(installDir));
}

// An argument vector with the full installer path first. The options are joined to "-v" as one
// element, without the extra quoting of InstallerCommandLine.
std::vector<std::string> CProgressStateMachine::InstallerArguments(const std::string& installerPath,
                                                                   const std::string& installDir) {
    return {installerPath, "-s", "-v" + InstallerOptions(installDir)};
}

// NoticeWorkerState runs first, so a state a worker set since the last tick reaches the view
// before its handler runs. The progress bar is refreshed on every tick, whatever the state.
void CProgressStateMachine::OnTimer() {
    NoticeWorkerState();
    switch (State()) {
        case ProgressState::StateStart:
            StateStart();
            break;
        case ProgressState::StateProductDownloaded:
            StateProductDownloaded();
            break;
        case ProgressState::StateInstalling:
            StateInstalling();
            break;
        case ProgressState::StateDefinitionsDownloaded:
            StateDefinitionsDownloaded();
            break;
        case ProgressState::StateApplyingDefinitions:
        case ProgressState::StateScanning:
            StateWaitingForEvents();
            break;
        case ProgressState::StateDefinitionsApplied:
            StateDefinitionsApplied();
            break;
        case ProgressState::StateStartScan:
            StateStartScan();
            break;
        case ProgressState::StateCompleted:
        case ProgressState::StateFailed:
            StateFinished();
            break;
        case ProgressState::StateDone:
            // Calls the picture handler directly, so the page ends on this tick instead of waiting
            // for the picture interval.
            if (m_timing.leaveWhenDone) OnPictureTimer();
            break;
        default:  // the workers move states 1 and 4 on
            break;
    }
    UpdateProgressBar();
}

// The installer name stored in the registry wins over the running program's file name.
// FindUnfinishedInstallation runs before the worker starts, so an update to finish is already
// turned into a new installation when the download begins.
void CProgressStateMachine::StateStart() {
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, key) == 0) {
        std::string name;
        if (key.QueryString("InstallEXEName", name, kPathChars) == 0) m_settings.installExeName = name;
    }
    // The running installer's own file name; on this system it has no extension to add.
    if (m_settings.installExeName.empty()) m_settings.installExeName = FileName(m_settings.programName);
    ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "VODUZad/InstallEXEName will be: %s",
              m_settings.installExeName.c_str());
    FindUnfinishedInstallation();
    m_pictureTimer.start();
    // With base 0, span 25 and remaining 25, the bar shows 25-25+0 = 0. As the worker lowers the
    // remaining amount toward 0, the bar reaches 25.
    m_handOver.SetProgressBase(0);
    m_handOver.SetDownloadRemaining(25);
    m_handOver.SetDownloadSpan(25);
    SetState(ProgressState::StateDownloadingProduct);
    SetQuorlLoggingCallback(&ClientLogCallback);
    StartWorker(kInstallStepsProduct);
}

// Either the underway record or an installed product without definitions sets
// m_bFinishInterrupted. That flag lets an empty installer path finish the installation instead of
// meaning nothing to do. It also keeps the underway record when the installer cannot be started or
// fails.
void CProgressStateMachine::FindUnfinishedInstallation() {
    const bool recorded = zavro::install::InstallationUnderway();
    if (!recorded && !zavro::install::InstalledWithoutDefinitions()) return;
    m_bFinishInterrupted = true;
    ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
              recorded
                  ? "An earlier installation was interrupted before the product was configured; this run "
                    "finishes it."
                  : "The installed product has no threat definitions; this run finishes its installation.");
    // Whatever the mode, the product still needs what a new installation gives it.
    if (m_settings.updateMode) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "The update runs as a new installation to finish it.");
        m_settings.updateMode = false;
    }
}

// Waiting before the replacement keeps the unique_ptr from destroying a worker that is still
// running. The worker writes into m_handOver through the pointer given here, which is why the
// destructor waits too.
void CProgressStateMachine::StartWorker(int32_t mode) {
    // One worker at a time: the previous one has handed over before the state moved on.
    if (m_pInstallSteps) m_pInstallSteps->Wait();
    m_pInstallSteps = std::make_unique<CInstallSteps>(&m_handOver, mode, m_settings.download);
    m_pInstallSteps->Start();
}

// An empty installer path means the worker found nothing to install. When finishing an interrupted
// installation, base 50 with both amounts at 0 makes the bar show 50, and the steps after the
// installer follow at once.
void CProgressStateMachine::StateProductDownloaded() {
    m_strInstallerPath = m_handOver.InstallerPath();
    if (m_strInstallerPath.empty() && m_bFinishInterrupted) {
        // The product is there already: only the steps after its installer are left.
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
                  "Nothing newer to install; finishing the interrupted installation of the product there.");
        SetStage(IDS_FINISHING_INTERRUPTED);
        m_handOver.SetProgressBase(50);
        m_handOver.SetDownloadRemaining(0);
        m_handOver.SetDownloadSpan(0);
        InstallSucceeded(kExitSuccess);
        return;
    }
    // nothingToDo leaves errorText empty, and StateFinished keeps it empty, so OnPageDone logs
    // this case as nothing from QUORL rather than as an error.
    if (m_strInstallerPath.empty()) {
        m_outcome.nothingToDo = true;
        m_outcome.needRestart = false;
        m_outcome.installSucceeded = false;
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
                  "Currently installed version is current. Nothing to do.");
        SetState(ProgressState::StateFailed);
        return;
    }
    SetStage(IDS_INSTALLING_SOFTWARE, IDS_INSTALLING_UPDATE);
    // Base 25 and span 25: the bar moves from 25 toward 50 while the installer runs.
    m_handOver.SetProgressBase(25);
    m_handOver.SetDownloadRemaining(25);
    m_handOver.SetDownloadSpan(25);

    const std::string& installDir = m_settings.installDir;
    if (!EnsureDirectory(installDir)) {
        Fail(zavro::strings::FillPlaceholders(LoadString(IDS_CANNOT_CREATE), {installDir}));
        return;
    }
    const std::string commandLine = InstallerCommandLine(m_strInstallerPath, installDir);
    ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Getting ready to create the installer process with: %s %s",
              m_strInstallerPath.c_str(), commandLine.c_str());
    // The package has just passed its digest check. It runs with this process's rights, so it is
    // started only from where nobody else can have replaced it since.
    std::string why;
    if (!zavro::platform::IsPrivateFile(m_strInstallerPath, &why)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "The installer is not started: %s.", why.c_str());
        Fail(zavro::strings::FillPlaceholders(LoadString(IDS_CANNOT_RUN), {m_strInstallerPath}));
        return;
    }
    // Adds the owner's execute bit only when it is missing and keeps the other permission bits;
    // 07777 drops the file-type bits from st_mode. A failed stat skips this, and chmod's result is
    // not checked.
    struct stat status {};
    if (::stat(m_strInstallerPath.c_str(), &status) == 0 && !(status.st_mode & S_IXUSR))
        ::chmod(m_strInstallerPath.c_str(), (status.st_mode & 07777) | S_IXUSR);
    // Until the product has its first configuration and definitions, a run that ends here (killed,
    // the power gone) leaves this record for the next one to finish the work.
    if (!zavro::install::RecordInstallationUnderway(installDir))
        ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "The installation could not be recorded as under way.");
    // Filled by StartArguments when it returns null; the value only goes into the log.
    uint32_t error = 0;
    // Started with its arguments as they are: a command line split again would break a folder
    // name with a quote in it.
    m_pInstaller = zavro::platform::Process::StartArguments(
        InstallerArguments(m_strInstallerPath, installDir), installDir, &error);
    if (!m_pInstaller) {
        // Only a run that was not finishing an interrupted installation drops the record it has
        // just written. An interrupted run's record stays for the next run.
        if (!m_bFinishInterrupted) zavro::install::ClearInstallationUnderway();
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Creating Install process failed with error code: %d",
                  static_cast<int>(error));
        Fail(zavro::strings::FillPlaceholders(LoadString(IDS_CANNOT_RUN), {m_strInstallerPath}));
        return;
    }
    SetState(ProgressState::StateInstalling);
    SetStage(IDS_INSTALLING_SOFTWARE, IDS_INSTALLING_UPDATE);
}

// Each tick keeps 97% of the remaining amount: 25 becomes 24.25, then about 23.52. The bar
// therefore creeps toward 50 without reaching it while the process is polled. STILL_ACTIVE means
// that it is still running, and the next tick looks again.
void CProgressStateMachine::StateInstalling() {
    m_handOver.SetDownloadRemaining(m_handOver.Remaining() * 0.97);
    if (!m_pInstaller) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "MSI return error %d",
                  static_cast<int>(zavro::platform::ERROR_INVALID_HANDLE));
        Fail(zavro::strings::FillPlaceholders(LoadString(IDS_INSTALLER_FAILED), {m_settings.installDir}));
        return;
    }
    const uint32_t status = m_pInstaller->ExitCode();
    if (status == zavro::platform::STILL_ACTIVE) return;
    // All later checks use this combined code, built from the process status and the installer's
    // log, not the raw status.
    const uint32_t exitCode =
        FullInstallerExitCode(status, InstallerLogPath(m_strInstallerPath, m_settings.download.productCode));
    const int processId = static_cast<int>(m_pInstaller->id());
    if (exitCode != kExitSuccess && exitCode != kExitRestartRequired && !m_bFinishInterrupted) {
        // A failed package takes back all it did: there is nothing to finish.
        zavro::install::ClearInstallationUnderway();
    }
    // A message found in the installer's log is shown as it is. Without one, the generic text with
    // the code number below is used.
    if (exitCode == kExitInstallFailure) {
        std::string message;
        if (FindInstallerLogFailure(m_strInstallerPath, m_settings.download.productCode, m_settings.language,
                                    message)) {
            Fail(message);
            return;
        }
    }
    if (exitCode != kExitSuccess && exitCode != kExitRestartRequired) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "GetExiCodeProcess returned: %d for Process ID: %d",
                  static_cast<int>(exitCode), processId);
        Fail(zavro::strings::FillPlaceholders(LoadString(IDS_UNKNOWN_PROBLEM), {std::to_string(exitCode)}));
        return;
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "GetExiCodeProcess returned: %d for Process ID: %d",
              static_cast<int>(exitCode), processId);
    InstallSucceeded(exitCode);
}

// Stores InstallEXEName only when the key opens; a key that cannot be opened is passed over
// without a record. The installer file is deleted and its path cleared, so the destructor and
// later states never see it again.
void CProgressStateMachine::InstallSucceeded(uint32_t exitCode) {
    RegistryKey product;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, product) == 0 &&
        product.SetString("InstallEXEName", m_settings.installExeName) != 0) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "Failed trying to write %s to VODUZadInstallEXEName",
                  m_settings.installExeName.c_str());
    }
    m_outcome.installSucceeded = true;
    m_outcome.needRestart = exitCode == kExitRestartRequired;
    if (!m_strInstallerPath.empty()) ::unlink(m_strInstallerPath.c_str());
    m_strInstallerPath.clear();

    // A configuration file that exists means the area was configured before: it is left alone.
    bool scanConfigMissing = false, emailConfigMissing = false, apConfigMissing = false;
    bool firewallConfigMissing = false, definitionsMissing = false;
    const std::optional<std::string> commonAppData =
        zavro::platform::KnownFolderPath(zavro::platform::KnownFolder::CommonAppData);
    // Takes the first of the three company folders that exists. When none does, the last name is
    // used anyway. If CommonAppData is unknown, every missing flag stays false: no area is
    // configured and no definitions are downloaded.
    std::string configFolder;
    if (commonAppData) {
        configFolder = *commonAppData + "/" + MfcHelper::LoadText(IDS_COMPANY_FOLDER);
        if (!Exists(configFolder))
            configFolder = *commonAppData + "/" + MfcHelper::LoadText(IDS_FORMER_COMPANY_FOLDER);
        if (!Exists(configFolder))
            configFolder = *commonAppData + "/" + MfcHelper::LoadText(IDS_FORMER_COMPANY_SHORT);
        configFolder += "/AntiMalware";
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Looking for Configs in: %s", configFolder.c_str());
        scanConfigMissing = !Exists(configFolder + "/ScanConfig.xml");
        emailConfigMissing = !Exists(configFolder + "/EMailAVConfig.xml");
        apConfigMissing = !Exists(configFolder + "/APConfig.xml");
        firewallConfigMissing = !Exists(configFolder + "/FirewallConfig.xml");
    }
    // Falls back to the configuration folder only when the product key cannot be opened. When the
    // key opens but INSTALLDIR cannot be read, the settings' folder is used.
    std::string definitionsFolder = configFolder;
    RegistryKey installed;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, installed) == 0) {
        std::string folder;
        definitionsFolder =
            installed.QueryString("INSTALLDIR", folder, kPathChars) == 0 ? folder : m_settings.installDir;
    }
    if (commonAppData) {
        const std::string catalogue = definitionsFolder + "/Definitions/CatID.vdx";
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Looking to see if \"%s\" exists", catalogue.c_str());
        definitionsMissing = !Exists(catalogue);
        ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
                  definitionsMissing ? "Threat definitions will be downloaded"
                                     : "Threat definitions will not be downloaded");
    }

    // An update gets no configuration, definitions or scan. The connection instance is created
    // only for kExitSuccess; a restart-required exit leaves it out. Setting StateCompleted here
    // also clears the underway record.
    if (m_settings.updateMode) {
        if (exitCode == kExitSuccess) {
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
                      "Starting VODUzad after update requiring no reboot.");
            m_pConnectionInstance = std::make_unique<CServerConnectionInstance>();
        }
        SetState(ProgressState::StateCompleted);
        return;
    }
    // The state is set before FirstConfiguration, so a queued or worker move starts from it, and
    // StateCompleted clears the underway record at once. The connection is created before the
    // steps, which run with a current CServerConnectionInstance; the couplers are created before
    // the definitions and scan waits need them.
    SetState(definitionsMissing ? ProgressState::StateDownloadingDefinitions : ProgressState::StateCompleted);
    m_pConnectionInstance = std::make_unique<CServerConnectionInstance>();
    m_pDefsSinkCoupler = std::make_unique<CDefsSinkCoupler>();
    m_pScanSinkCoupler = std::make_unique<CScanSinkCoupler>();
    FirstConfiguration(scanConfigMissing, emailConfigMissing, apConfigMissing, firewallConfigMissing,
                       definitionsMissing);
}

// Each area is configured only when its file was missing. A failing step is only logged and never
// stops the installation; a failure of EnableAutoDisposition is not logged at all.
void CProgressStateMachine::FirstConfiguration(bool scanConfigMissing, bool emailConfigMissing,
                                               bool apConfigMissing, bool firewallConfigMissing,
                                               bool definitionsMissing) {
    if (apConfigMissing) {
        if (m_configuration.EnableActiveProtection())
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Active Protection enabled");
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "Error enabling Active Protection");
    }
    if (scanConfigMissing) {
        if (m_configuration.EnableAutoDisposition())
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer,
                      "Enabled automatic dispositioning for Scheduled Scans.");
        if (m_configuration.EnableScheduledScans())
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Enabled Scheduled Scans for 11:00 PM Sunday");
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer,
                      "Error enabling Scheduled Scans for 11:00 PM Sunday");
    }
    if (emailConfigMissing) {
        if (m_configuration.EnableEmailAV())
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Enabled Email AV for Other clients");
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "Error enabling Email AV for other clients.");
    }
    if (firewallConfigMissing && m_configuration.ProductHasFirewall()) {
        if (m_configuration.EnableFirewallSimpleMode())
            ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Enabled Firewall Simple Mode");
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "Error enabling Firewall in simple mode.");
    }
    // The Ravenring choice is written as off before the definitions download, whose result goes
    // unchecked. Base 50 and span 15 move the bar from 50 toward 65, and the worker moves the
    // state on to StateDefinitionsDownloaded.
    if (definitionsMissing) {
        m_configuration.EnableRavenring(false);
        m_handOver.SetProgressBase(50);
        m_handOver.SetDownloadRemaining(15);
        m_handOver.SetDownloadSpan(15);
        StartWorker(kInstallStepsDefinitions);
        SetStage(IDS_DOWNLOADING_DEFINITIONS);
    }
}

// Base 65 and span 10 cover 65 to 75 while the definitions are applied. The state is set before
// ApplyDefinitions, because the failure endings it posts are ignored in any other state.
void CProgressStateMachine::StateDefinitionsDownloaded() {
    m_strDefsPath = m_handOver.DefsPath();
    m_handOver.SetProgressBase(65);
    m_handOver.SetDownloadRemaining(10);
    m_handOver.SetDownloadSpan(10);
    SetState(ProgressState::StateApplyingDefinitions);
    ApplyDefinitions();
    ClientLog(LOG_LEVEL_TRACE, kSystem, kOnTimer, "Started applying definitions.");
    SetStage(IDS_APPLYING_DEFINITIONS);
}

// Each failure path posts its ending as a queued call instead of calling it here, so it runs after
// this tick's handler is done. Resetting both clocks makes the silence limit count from now. An
// empty path passes nullptr to ApplyThreatUpdate.
void CProgressStateMachine::ApplyDefinitions() {
    constexpr const char* kContext = "CPageProgress::ApplyDefinitions";
    if (m_pConnectionInstance)
        m_pConnectionInstance->SynchronizeOurConnectionState(true);
    else
        ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::SynchronizeConnectionState",
                  "Failed to get the ServerConnection instance.");
    m_lastEvent = m_lastServiceCheck = std::chrono::steady_clock::now();
    // The service applies the package as root: it gets only one nobody else can have swapped.
    std::string why;
    if (!m_strDefsPath.empty() && !zavro::platform::IsPrivateFile(m_strDefsPath, &why)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "The definitions are not handed to the service: %s.",
                  why.c_str());
        QMetaObject::invokeMethod(
            this, [this] { OnThreatDefUpdateCompleteCB(0, false); }, Qt::QueuedConnection);
        return;
    }
    const bool advised = m_pDefsSinkCoupler && m_pDefsSinkCoupler->Advise(this);
    // Without the sink or a started merge no event would ever end the wait.
    if (!advised ||
        !ClientUtils::ApplyThreatUpdate(m_strDefsPath.empty() ? nullptr : m_strDefsPath.c_str())) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  advised ? "The service did not start applying the definitions."
                          : "The definition events cannot be received; not waiting for them.");
        QMetaObject::invokeMethod(
            this, [this] { OnThreatDefUpdateCompleteCB(0, false); }, Qt::QueuedConnection);
    }
}

// Shared by the definitions wait and the scan wait. When the service is gone or silent, it ends
// the wait with the failure ending that fits the state; -1 stands for the scan's state.
void CProgressStateMachine::StateWaitingForEvents() {
    m_handOver.SetDownloadRemaining(m_handOver.Remaining() * 0.97);
    if (ServiceStillThere()) return;
    if (State() == ProgressState::StateApplyingDefinitions)
        OnThreatDefUpdateCompleteCB(0, false);
    else
        OnScanCompleteCB(-1);
}

// Two limits apply. eventSilence since the last event ends the wait outright. The service's
// existence event is opened at most once per serviceCheck interval, and between checks the service
// is taken to be there.
bool CProgressStateMachine::ServiceStillThere() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastEvent >= m_timing.eventSilence) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer,
                  "The service sent no event for %lld seconds; not waiting any longer.",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::seconds>(now - m_lastEvent).count()));
        return false;
    }
    if (now - m_lastServiceCheck < m_timing.serviceCheck) return true;
    m_lastServiceCheck = now;
    if (OpenTQAMServiceExistsEvent()) return true;
    ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer, "The service has ended; its events will not come.");
    return false;
}

// Stops the definitions events and deletes the applied package; the next tick starts the scan.
void CProgressStateMachine::StateDefinitionsApplied() {
    if (m_pDefsSinkCoupler) m_pDefsSinkCoupler->Unadvise();
    if (!m_strDefsPath.empty()) ::unlink(m_strDefsPath.c_str());
    m_strDefsPath.clear();
    SetState(ProgressState::StateStartScan);
}

// advised is set only inside the callback, which ScanRunningProcesses runs only after the scan
// document is written. A failed read or write therefore leaves both advised and started false. The
// reference to advised is used only during that call.
void CProgressStateMachine::StateStartScan() {
    m_lastEvent = m_lastServiceCheck = std::chrono::steady_clock::now();
    bool advised = false;
    const bool started = m_configuration.ScanRunningProcesses(
        [this, &advised] { advised = m_pScanSinkCoupler && m_pScanSinkCoupler->Advise(this); });
    if (started && !advised)
        ClientLog(LOG_LEVEL_ERROR, kSystem, kOnTimer,
                  "The scan events cannot be received; not waiting for them.");
    // Base 75 and span 25: the bar runs from 75 toward 100 during the scan. The first shrink below
    // already makes remaining 25 × 0.97 = 24.25.
    m_handOver.SetProgressBase(75);
    m_handOver.SetDownloadRemaining(25);
    m_handOver.SetDownloadSpan(25);
    SetStage(IDS_SCANNING_PROCESSES);
    // Set before the queued ending is posted, because OnScanCompleteCB ignores any other state.
    SetState(ProgressState::StateScanning);
    m_handOver.SetDownloadRemaining(m_handOver.Remaining() * 0.97);
    // A scan that did not start, or whose events cannot arrive, tells nothing: it ends here.
    if (!started || !advised)
        QMetaObject::invokeMethod(
            this, [this] { OnScanCompleteCB(-1); }, Qt::QueuedConnection);
}

// Completed and Failed both end in StateDone here. Fail and the nothing-to-do case already hold
// their own outcome.
void CProgressStateMachine::StateFinished() {
    // A worker's failure comes with its own message.
    if (m_outcome.errorText.empty() && !m_outcome.nothingToDo) m_outcome.errorText = m_handOver.ErrorText();
    SetState(ProgressState::StateDone);
}

void CProgressStateMachine::ThreatDefMergeCB(int32_t /*reserved*/, int32_t status, int32_t count,
                                             int32_t index) {
    // Only stored here: the handler decides later, outside the service's call. A newer event
    // overwrites these before the handler ran, so it sees the newest values.
    m_nDefsStatus = status;
    m_nDefsPackageCount = count;
    m_nDefsPackageIndex = index;
    QMetaObject::invokeMethod(this, &CProgressStateMachine::OnThreatDefUpdateCB, Qt::QueuedConnection);
}

// Unlike the merge callback, each event's values are captured in its own queued call, so every
// scan state is handled in order.
void CProgressStateMachine::ScanProgressStateCB(int32_t state, bool flag) {
    QMetaObject::invokeMethod(
        this, [this, state, flag] { OnScanProgressStateCB(state, flag); }, Qt::QueuedConnection);
}

// Each event resets the silence clock, even one that arrives after the wait. localVersion reads
// the local version text after a refresh; a version of "1234" gives 1234. Progress events only
// log, and a status not listed here changes nothing.
void CProgressStateMachine::OnThreatDefUpdateCB() {
    constexpr const char* kContext = "CPageProgress::OnThreatDefUpdateCB";
    m_lastEvent = std::chrono::steady_clock::now();
    // Events after the wait has ended (a late one, or one of a later update) change nothing.
    if (State() != ProgressState::StateApplyingDefinitions) return;
    const auto localVersion = [] {
        CServerConnection::SynchronizeConnectionState(false);
        std::string version, date;
        ClientUtils::GetLocalDefVersion(version, date);
        return VersionNumber(version);
    };
    switch (m_nDefsStatus) {
        case kMergeProgress:
            if (m_nDefsPackageCount != 0)
                ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Applying definitions package [%d] of [%d].",
                          m_nDefsPackageIndex, m_nDefsPackageCount);
            break;
        case kMergeRefused:
        case kMergeCopyFailed:
        case kMergeFailed: {
            const int32_t version = localVersion();
            ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Update Failed.");
            QMetaObject::invokeMethod(
                this, [this, version] { OnThreatDefUpdateCompleteCB(version, false); }, Qt::QueuedConnection);
            break;
        }
        case kMergeNothingNewer:
            ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "No update available. Definitions are up to date.");
            // Nothing newer counts as success: it falls through to the completed case. Freshness
            // is only logged and never fails the step.
            [[fallthrough]];
        case kMergeComplete: {
            const int32_t version = localVersion();
            bool fresh = false;
            ClientUtils::AreDefsFresh(fresh);
            ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Update Complete. Definitions %s fresh.",
                      fresh ? "are" : "are not");
            QMetaObject::invokeMethod(
                this, [this, version] { OnThreatDefUpdateCompleteCB(version, true); }, Qt::QueuedConnection);
            break;
        }
        default:
            break;
    }
}

// On failure, the definitions events are stopped. The service is checked once more, so the message
// can add why nothing could apply the definitions.
void CProgressStateMachine::OnThreatDefUpdateCompleteCB(int32_t version, bool success) {
    constexpr const char* kContext = "CPageProgress::OnThreatDefUpdateCompleteCB";
    // The first ending counts: a late event, or the watch giving up after it, is not a second one.
    if (State() != ProgressState::StateApplyingDefinitions) return;
    if (success) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Updated the Definition files. Current version is [%d].", version);
        SetState(ProgressState::StateDefinitionsApplied);
    } else {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  "Unable to update the Definitions. Current definitions vresion is [%d].", version);
        if (m_pDefsSinkCoupler) m_pDefsSinkCoupler->Unadvise();
        // Without a running service nothing could apply them: that is what the user needs to know.
        const bool serviceRuns = OpenTQAMServiceExistsEvent();
        if (!serviceRuns)
            ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "The product service is not running.");
        Fail(WithCause(LoadString(IDS_DEFINITIONS_FAILED),
                       serviceRuns ? std::string() : ServiceNotRunningCause(m_settings.language)));
    }
}

void CProgressStateMachine::OnScanProgressStateCB(int32_t state, bool /*flag*/) {
    constexpr const char* kContext = "CPageProgress::OnScanProgressStateCB";
    m_lastEvent = std::chrono::steady_clock::now();
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Scanner state=<%d>", state);
    // ScanStillRunning decides from the scanner's state; only a finished state posts the ending.
    if (ScanStillRunning(state)) return;
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Scan is complete");
    QMetaObject::invokeMethod(
        this, [this, state] { OnScanCompleteCB(state); }, Qt::QueuedConnection);
}

// Only the first ending in StateScanning counts; -1 comes from a scan that did not start or from
// the watch. A failed scan is only logged, and the run still ends in StateCompleted after the scan
// document is put back.
void CProgressStateMachine::OnScanCompleteCB(int32_t state) {
    constexpr const char* kContext = "CPageProgress::OnScanCompleteCB";
    if (State() != ProgressState::StateScanning) return;
    if (ScanSucceeded(state))
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Scan succeeded");
    else
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Scan failed");
    if (m_pScanSinkCoupler) m_pScanSinkCoupler->Unadvise();
    m_configuration.OnScanComplete();
    SetState(ProgressState::StateCompleted);
}

// While work goes on, it only changes the picture. In StateDone it stops both timers and posts
// OnPageDone. The isActive check makes any later call, from a tick with leaveWhenDone or a pending
// picture timeout, do nothing, so the view gets PageDone once.
void CProgressStateMachine::OnPictureTimer() {
    if (State() != ProgressState::StateDone) {
        m_view.NextPicture();
        return;
    }
    if (!m_tickTimer.isActive() && !m_pictureTimer.isActive()) return;
    m_tickTimer.stop();
    m_pictureTimer.stop();
    QMetaObject::invokeMethod(this, &CProgressStateMachine::OnPageDone, Qt::QueuedConnection);
}

void CProgressStateMachine::OnPageDone() {
    constexpr const char* kContext = "CPageProgress::OnPageDone";
    // installedProductCode tells an update that found nothing, which is retried later, from a new
    // installation that got nothing, which is an error.
    if (m_outcome.nothingToDo) {
        if (m_settings.installedProductCode != 0)
            ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Nothing from QUORL. Will try again later");
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Nothing from QUORL on new install");
    } else if (!m_outcome.errorText.empty()) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Error occurred during transfer. Message displayed: %s",
                  m_outcome.errorText.c_str());
    }
    m_view.PageDone(m_outcome);
}

// StateFinished keeps this text instead of the worker's.
void CProgressStateMachine::Fail(const std::string& errorText) {
    m_outcome.errorText = errorText;
    SetState(ProgressState::StateFailed);
}

// The underway record is cleared only after a successful install, on reaching
// StateDefinitionsApplied or StateCompleted. Storing m_nReportedState keeps NoticeWorkerState from
// reporting this state to the view a second time.
void CProgressStateMachine::SetState(int32_t state) {
    // The first configuration and the definitions are done (or an update needed neither).
    if (m_outcome.installSucceeded &&
        (state == ProgressState::StateDefinitionsApplied || state == ProgressState::StateCompleted))
        zavro::install::ClearInstallationUnderway();
    m_handOver.SetState(state);
    m_nReportedState = state;
    m_view.StateEntered(state);
}

// State() reads m_handOver, which workers also set. A state they entered is reported once, on the
// first tick that sees it.
void CProgressStateMachine::NoticeWorkerState() {
    const int32_t state = State();
    if (state == m_nReportedState) return;
    m_nReportedState = state;
    m_view.StateEntered(state);
}

// An updateId of 0 means there is no update text. For example, SetStage(IDS_FINISHING_INTERRUPTED)
// shows that text in both modes.
void CProgressStateMachine::SetStage(uint32_t newInstallId, uint32_t updateId) {
    m_view.SetStageText(LoadString(m_settings.updateMode && updateId != 0 ? updateId : newInstallId));
}

std::string CProgressStateMachine::LoadString(uint32_t id) const {
    std::string text;
    LoadStringForLanguage(m_settings.language, id, text);
    return text;
}

// Shows span − remaining + base. With base 50, span 15 and remaining 15 the bar shows 50; when
// remaining reaches 0 it shows 65.
void CProgressStateMachine::UpdateProgressBar() {
    m_view.SetProgress(
        static_cast<int>(m_handOver.DownloadSpan() - m_handOver.Remaining() + m_handOver.Base()));
}
