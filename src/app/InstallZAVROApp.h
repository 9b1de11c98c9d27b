#pragma once
// The installer's application object: the single shared state of one installer process.
// It is constructed before start-up (opening the log) and destroyed after shutdown (closing it).

#include <QImage>
#include <array>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "log/ClientLoggerInit.h"
#include "platform/InstanceLock.h"

class CServerConnectionInstance;

namespace zavro::app {
struct ElevationFailure;
}

class CInstallZAVROApp {
public:
    CInstallZAVROApp();
    ~CInstallZAVROApp();
    CInstallZAVROApp(const CInstallZAVROApp&) = delete;
    CInstallZAVROApp& operator=(const CInstallZAVROApp&) = delete;

    // Start-up with the command-line arguments (without the program name). Always returns
    // false: the process ends through ExitInstance when it returns.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Shutdown; the result is the process exit code.
    int ExitInstance();

    // Loads the pictures of m_wLanguage into m_bmpPages; false for a language without pictures.
    bool _LoadGraphics();
    // Returns once the progress page's slides (m_bmpPages slots 2 to 7), which _LoadGraphics
    // leaves drawing in the background, are in place; read those slots only after it.
    void WaitForPagePictures();
    // Which product is installed and how it relates to this one; sets the installed product code,
    // the upgrade and downgrade flags, version, vendor and the interfering programs. True when the
    // product service or the registry identified the installed product.
    bool _DetermineUpdate();
    // Starts an elevated copy with this process's settings (the arguments in extra first) and
    // shuts this one down; false, with the reason logged and described in *failure for the user,
    // when the copy could not be started.
    bool RelaunchWithElevation(const std::vector<std::string>& extra,
                               zavro::app::ElevationFailure* failure = nullptr);
    // For an unattended run: the elevated copy, waited for; its exit code, or, with a line on
    // standard error, 1602 when the user refused the elevation and 1603 when it failed.
    int RunElevatedCopy();

    // The process's application object; null while none exists.
    static CInstallZAVROApp* Current();

    // The log bracket comes first: it opens the log before anything else is built.
    CClientLoggerInit m_logInit;

    bool m_bUpdateMode = false;
    std::string m_strProxyServer;
    bool m_bProxyServerGiven = false;
    std::string m_strProxyPort = "8080";
    std::string m_strProxyUser;
    bool m_bProxyUserGiven = false;
    std::string m_strProxyPassword;
    std::string m_strProxyAuthType = "BASIC";
    std::unique_ptr<zavro::platform::InstanceLock> m_pInstanceMutex;
    int m_hRegularFont = -1;  // application font ids; -1 when the font is not available
    int m_hBoldFont = -1;
    bool m_bClearTypeWasOn = false;
    CServerConnectionInstance* m_pServerConnection = nullptr;
    std::array<QImage, 8> m_bmpPages;  // slots 2 to 7 only after WaitForPagePictures()
    int32_t m_nStartPage = 0;
    bool m_bNoLaunch = false;
    bool m_bRestartRequired = false;
    bool m_bInstallSucceeded = false;
    bool m_bInternetReachable = true;
    std::string m_strInstallDir;
    std::string m_strDefaultInstallDir;
    std::string m_strProgramPath;
    int64_t m_tRemindTime = 0;
    std::string m_strVendor;
    uint32_t m_wLanguage = 1033;
    std::string m_strLanguageCode;
    int32_t m_nNewProductCode = 0;
    int32_t m_nInstalledProductCode = 0;
    std::string m_strVersion;
    std::string m_strInstalledLocation;
    std::list<std::string> m_lstIncompatibles;
    bool m_bIncompatiblesFound = false;
    bool m_bDowngrade = false;
    bool m_bUpgrade = false;
    bool m_bNeedsElevation = false;
    std::string m_strFileVersion;
    std::string m_strProductVersion;
    std::string m_strInstallExeName;
    bool m_bUnattended = false;  // /Q: no window, the outcome as the exit code
    // /RAVENRING: the process only stores this Ravenring choice in the installed product and ends.
    std::optional<bool> m_optRavenringChoice;
    // No display to show a window on (none named and no GUI platform chosen): only the help and an
    // unattended run can go ahead. Set by the program before start-up.
    bool m_bNoDisplay = false;
    int m_nExitCode = 0;

    // The framework's per-user settings (registry key, recent-file list).
    zavro::app::AppProfile m_profile;

private:
    // Start-up steps, in the order InitInstance runs them; each returns false to end start-up.
    void ReadVersionResource();
    void ChooseLanguage();
    bool TakeInstanceMutex(const std::vector<std::string>& arguments);
    bool InitializeOle();
    void PrepareProfile();
    bool PreparePathsAndFonts();
    bool ReadCommandLine(const std::vector<std::string>& arguments);
    // False, with the reason logged and shown and the run failed (1603), when the registry store
    // refuses the machine hive (another account could change it): nothing is decided from it.
    bool MachineHiveIsUsable();
    bool HandleUpdateReminder();

    bool m_bOleInitialized = false;
    std::future<void> m_slidesDrawn;
};
