#include "app/InstallZAVROApp.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/AppCommandLine.h"
#include "app/ElevationFailure.h"
#include "app/EmbeddedFonts.h"
#include "app/PagePictures.h"
#include "app/QtTranslations.h"
#include "app/RavenringChoiceStore.h"
#include "app/ReminderKey.h"
#include "app/UnattendedInstall.h"
#include "app/UserMessage.h"
#include "app/WizardLauncher.h"
#include "log/ClientLog.h"
#include "platform/Apartment.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/InstanceLock.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessUmask.h"
#include "platform/Registry.h"
#include "platform/UiLanguage.h"
#include "platform/VersionInfo.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/UiLanguageChoice.h"

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "CInstallZAVROApp::InitInstance";
constexpr const char* kInstanceMutexName = "Local\\{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}";
constexpr unsigned kMessagePendingDelayMs = 20000;

constexpr int32_t kProductCodeBasic = 411;
constexpr int kExitNoDisplay = 1;  // as for a display that cannot be reached
constexpr const char* kAnotherInstanceRuns =
    "Another ZAVRO Setup is running in this session; this one ends without changing anything.";

constexpr const char* kResourcesFailed =
    "The ZAVRO Setup was not able to load the proper resources and cannot continue.\n\n"
    "Please contact technical support for guidence.";

CInstallZAVROApp* g_app = nullptr;

// A folder name from the string table ("Ostrel Software\ZAVRO") as a path below base.
std::string AppendPath(const std::string& base, std::string relative) {
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    return relative.empty() ? base : base + "/" + relative;
}

}  // namespace

CInstallZAVROApp::CInstallZAVROApp() {
    // Made before main, so before anything of this process creates a file: the log included.
    zavro::platform::UseRootUmaskWhenRoot();
    // Everything of this process is worth a line from here on.
    SetClientLogLevel(LOG_LEVEL_VERBOSE);
    g_app = this;
}

CInstallZAVROApp::~CInstallZAVROApp() {
    WaitForPagePictures();
    if (g_app == this) g_app = nullptr;
}

CInstallZAVROApp* CInstallZAVROApp::Current() {
    return g_app;
}

bool CInstallZAVROApp::InitInstance(const std::vector<std::string>& arguments) {
    ReadVersionResource();
    ChooseLanguage();
    if (!TakeInstanceMutex(arguments)) return false;
    if (!InitializeOle()) return false;
    PrepareProfile();
    if (!PreparePathsAndFonts()) return false;
    if (!ReadCommandLine(arguments)) return false;
    if (!MachineHiveIsUsable()) return false;
    if (m_optRavenringChoice) {
        // The elevated copy of a wizard that could not store the choice itself; no window.
        m_nExitCode = zavro::app::StoreRavenringChoiceHere(*this);
        return false;
    }
    _LoadGraphics();
    zavro::app::InstallQtTranslations(m_wLanguage);
    // Built before the install decision, shown after it; an unattended run shows none.
    std::unique_ptr<zavro::app::WizardDialog> wizard =
        m_bUnattended ? nullptr : zavro::app::CreateWizardDialog(*this);
    _DetermineUpdate();
    // A postponed reminder is the user's; an administrator's unattended run goes ahead.
    if (!m_bUnattended && !HandleUpdateReminder()) return false;
    if (m_bNeedsElevation && !zavro::platform::IsProcessElevated()) {
        // The installation runs in the elevated copy only.
        if (m_bUnattended) {
            m_nExitCode = RunElevatedCopy();
            return false;
        }
        zavro::app::ElevationFailure failure;
        if (!RelaunchWithElevation({}, &failure)) {
            zavro::app::ShowUserMessage(failure.text, zavro::app::UserMessageIcon::Exclamation);
            m_nExitCode = static_cast<int>(failure.exitCode);
        }
        return false;
    }
    if (m_bUnattended) {
        m_nExitCode = static_cast<int>(zavro::app::UnattendedInstall(*this).Run());
        return false;
    }
    if (wizard) wizard->DoModal();
    return false;
}

// Outside update mode a stored reminder is forgotten; in update mode a reminder that has not
// passed ends the process before any window shows.
bool CInstallZAVROApp::HandleUpdateReminder() {
    if (!m_bUpdateMode) {
        zavro::app::ClearReminder();
        return true;
    }
    if (!zavro::app::IsSnoozing()) return true;
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "Invoked as update, but still snoozing.  Exiting.");
    return false;
}

int CInstallZAVROApp::ExitInstance() {
    // The slides are drawn with the GUI library, which must still be there when they finish:
    // start-up can end before the wizard ever waited for them.
    WaitForPagePictures();
    if (m_bOleInitialized) {
        zavro::platform::OleUninitialize();
        m_bOleInitialized = false;
    }
    m_pInstanceMutex.reset();
    m_profile.SaveStdProfileSettings();
    return m_nExitCode;
}

void CInstallZAVROApp::ReadVersionResource() {
    using namespace zavro::platform;
    const VersionResource& resource = ProgramVersionResource();
    m_strFileVersion = QueryVersionString(resource, "FileVersion");
    m_strProductVersion = QueryVersionString(resource, "ProductVersion");
    if (m_strFileVersion.empty()) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Couldn't get product version from resources.");
    } else {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  " Installer file version is %s. Installer product version is %s", m_strFileVersion.c_str(),
                  m_strProductVersion.c_str());
    }
}

void CInstallZAVROApp::ChooseLanguage() {
    using namespace zavro::platform;
    const uint16_t userLanguage = GetUserDefaultUILanguage();
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "Thread Locale was: %u", userLanguage);

    const uint16_t language = zavro::strings::ChooseUserInterfaceLanguage(userLanguage);
    if (SetThreadUILanguage(language) == language) {
        ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "Thread UI language is now: %u", language);
    } else {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Could not set Thread language. Error: %d",
                  static_cast<int>(GetLastError()));
    }
    m_wLanguage = language;
}

bool CInstallZAVROApp::TakeInstanceMutex(const std::vector<std::string>& arguments) {
    using namespace zavro::platform;
    uint32_t error = 0;
    m_pInstanceMutex = InstanceLock::Acquire(kInstanceMutexName, &error);
    if (m_pInstanceMutex) return true;
    const bool unattended = CAppCommandLine::AsksForUnattended(arguments);
    if (error == ERROR_ALREADY_EXISTS) {
        // Another installer runs in this session. Its window is the user's answer; a script or an
        // administrator waiting for an unattended run is told, with a status that says nothing was done.
        if (unattended) {
            m_nExitCode = static_cast<int>(zavro::app::kExitAnotherSetupRuns);
            zavro::app::PrintFailureLine(kAnotherInstanceRuns, zavro::app::kExitAnotherSetupRuns);
        } else {
            ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "%s", kAnotherInstanceRuns);
        }
        return false;
    }
    // Going on without the guard would let two installers work on one product at once.
    const std::string why =
        error == ERROR_FILE_EXISTS
            ? "what stands at its name is not this account's own file (another account may have put it there)"
            : FormatSystemMessage(error);
    std::string text = "ZAVRO Setup cannot take its single-instance lock " +
                       InstanceLockPath(kInstanceMutexName) + ": " + why;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    text += ".";
    m_nExitCode = static_cast<int>(zavro::app::kExitInstallFailed);
    if (unattended) {
        zavro::app::PrintFailureLine(text, zavro::app::kExitInstallFailed);
    } else {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "%s", text.c_str());
        zavro::app::ShowUserMessage(text, zavro::app::UserMessageIcon::Exclamation);
    }
    return false;
}

bool CInstallZAVROApp::MachineHiveIsUsable() {
    using namespace zavro::platform;
    RegistryKey key;
    RegistryKey::Open(RegistryHive::LocalMachine, "Software", key);
    const std::string refusal = RegistryRefusal();
    if (refusal.empty()) return true;
    ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "%s", refusal.c_str());
    zavro::app::ShowUserMessage(refusal, zavro::app::UserMessageIcon::Exclamation);
    m_nExitCode = static_cast<int>(zavro::app::kExitInstallFailed);
    return false;
}

bool CInstallZAVROApp::InitializeOle() {
    using namespace zavro::platform;
    if (FAILED(OleInitialize())) {
        zavro::app::ShowUserMessage(MfcHelper::LoadText(IDS_OLE_FAILED),
                                    zavro::app::UserMessageIcon::Exclamation);
        return false;
    }
    m_bOleInitialized = true;
    // Long calls into the product service must not bother the user with a busy notice.
    SetMessagePendingDelay(kMessagePendingDelayMs);
    return true;
}

void CInstallZAVROApp::PrepareProfile() {
    m_profile.SetRegistryKey(MfcHelper::LoadText(IDS_REGISTRY_KEY), MfcHelper::LoadText(IDS_APP_TITLE));
    m_profile.LoadStdProfileSettings(4);
    m_profile.SetSettingsBase("Settings");
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app->setStyle(style);
    }
}

bool CInstallZAVROApp::PreparePathsAndFonts() {
    using namespace zavro::platform;
    m_strProgramPath = ProgramPath();
    if (m_strProgramPath.empty()) {
        zavro::app::ShowUserMessage(kResourcesFailed, zavro::app::UserMessageIcon::Exclamation);
        return false;
    }

    // For this process only: the user's system keeps its fonts as they were.
    const zavro::app::EmbeddedFontIds fonts = zavro::app::RegisterEmbeddedFonts();
    m_hRegularFont = fonts.regular;
    m_hBoldFont = fonts.bold;

    auto programFiles = KnownFolderPath(KnownFolder::ProgramFiles);
    if (!programFiles) return false;
    m_strDefaultInstallDir = AppendPath(*programFiles, MfcHelper::LoadText(IDS_INSTALL_SUBFOLDER));
    m_strInstallDir = m_strDefaultInstallDir;

    m_strVersion = MfcHelper::LoadText(IDS_DEFAULT_VERSION);
    m_nNewProductCode = kProductCodeBasic;
    m_strVendor = MfcHelper::LoadText(IDS_VENDOR);
    m_strLanguageCode = MfcHelper::LoadText(IDS_LANGUAGE_CODE);
    return true;
}

bool CInstallZAVROApp::_LoadGraphics() {
    ClientLog(LOG_LEVEL_TRACE, kSystem, "CInstallZAVROApp::_LoadGraphics", "_LoadGraphics() using %u.",
              static_cast<unsigned>(m_wLanguage));
    if (!zavro::app::LoadPagePictures(m_wLanguage, m_bmpPages, m_slidesDrawn)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, "CInstallZAVROApp::_LoadGraphics",
                  "_LoadGraphics() failed, unsupported language.");
        return false;
    }
    return true;
}

void CInstallZAVROApp::WaitForPagePictures() {
    if (m_slidesDrawn.valid()) m_slidesDrawn.get();
}

bool CInstallZAVROApp::ReadCommandLine(const std::vector<std::string>& arguments) {
    CAppCommandLine commandLine(m_strInstallDir);
    commandLine.ParseCommandLine(arguments);
    // A wizard nobody can see would wait for ever: say so before the command line changes anything.
    if (m_bNoDisplay && commandLine.IsValid() && !commandLine.m_bHelp && !commandLine.m_bUnattended &&
        !commandLine.m_optRavenringChoice) {
        zavro::app::ShowUserMessage(MfcHelper::LoadText(IDS_NEEDS_DISPLAY),
                                    zavro::app::UserMessageIcon::Exclamation);
        m_nExitCode = kExitNoDisplay;
        return false;
    }
    return commandLine.ApplyTo(*this);
}
