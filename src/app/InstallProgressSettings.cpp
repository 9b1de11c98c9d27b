#include "app/InstallProgressSettings.h"

#include "app/InstallZAVROApp.h"

namespace zavro::app {

ProgressSettings InstallProgressSettings(const CInstallZAVROApp& app) {
    ProgressSettings settings;
    InstallStepsSettings& download = settings.download;
    download.vendor = app.m_strVendor;
    download.languageCode = app.m_strLanguageCode;
    download.productCode = app.m_nNewProductCode;
    download.version = app.m_strVersion;
    download.proxyServerGiven = app.m_bProxyServerGiven;
    download.proxyServer = app.m_strProxyServer;
    download.proxyPort = app.m_strProxyPort;
    download.proxyUserGiven = app.m_bProxyUserGiven;
    download.proxyUser = app.m_strProxyUser;
    download.proxyPassword = app.m_strProxyPassword;
    settings.installDir = app.m_strInstallDir;
    settings.updateMode = app.m_bUpdateMode;
    settings.language = static_cast<uint16_t>(app.m_wLanguage);
    settings.programName = app.m_strProgramPath;
    settings.installExeName = app.m_strInstallExeName;
    settings.installedProductCode = app.m_nInstalledProductCode;
    return settings;
}

void ApplyInstallOutcome(CInstallZAVROApp& app, const ProgressSettings& settings,
                         const ProgressOutcome& outcome) {
    app.m_strInstallExeName = settings.installExeName;
    // A run may have turned an update into a new installation (nothing was installed to update,
    // or an earlier installation was left unfinished); the pages that follow speak of what it did.
    app.m_bUpdateMode = settings.updateMode;
    app.m_bInstallSucceeded = outcome.installSucceeded;
    app.m_bRestartRequired = outcome.installSucceeded && outcome.needRestart;
}

}  // namespace zavro::app
