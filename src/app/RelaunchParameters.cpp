#include "app/RelaunchParameters.h"

#include "app/InstallZAVROApp.h"

namespace zavro::app {

std::string BuildRelaunchParameters(const CInstallZAVROApp& app, const std::string& extra) {
    std::string parameters = extra;
    parameters += " /PAGE " + std::to_string(static_cast<uint32_t>(app.m_nStartPage));
    if (app.m_bNoLaunch) parameters += " /NL";
    if (app.m_bUpdateMode) parameters += " /U";
    // Without a window there is no welcome page to choose the folder in the elevated copy.
    if (app.m_bUnattended) parameters += " /Q /I \"" + app.m_strInstallDir + "\"";
    if (app.m_bProxyServerGiven) {
        parameters += " /PROXYSERVER " + app.m_strProxyServer;
        if (!app.m_strProxyUser.empty()) parameters += " /PROXYUSER " + app.m_strProxyUser;
        if (!app.m_strProxyPassword.empty()) parameters += " /PROXYPASSWORD " + app.m_strProxyPassword;
        if (!app.m_strProxyPort.empty()) parameters += " /PROXYPORT " + app.m_strProxyPort;
        if (!app.m_strProxyAuthType.empty()) parameters += " /PROXYAUTHTYPE " + app.m_strProxyAuthType;
    }
    if (!app.m_strVendor.empty()) parameters += " /SVEN " + app.m_strVendor;
    if (!app.m_strVersion.empty()) parameters += " /SVER " + app.m_strVersion;
    return parameters;
}

}  // namespace zavro::app
