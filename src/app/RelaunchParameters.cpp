/*
 * Turns the application's settings into the argument list and standard input for an elevated copy
 * of the installer. RunElevatedCopy and RelaunchWithElevation pass the result to the elevation
 * launcher.
 */
#include "app/RelaunchParameters.h"

#include "app/AppCommandLine.h"
#include "app/InstallZAVROApp.h"

namespace zavro::app {

RelaunchRequest BuildRelaunchRequest(const CInstallZAVROApp& app, const std::vector<std::string>& extra) {
    RelaunchRequest request;
    std::vector<std::string>& arguments = request.arguments;
    // Pushes name and value as two separate arguments, so a value with spaces stays one argument.
    const auto option = [&arguments](const char* name, const std::string& value) {
        arguments.push_back(name);
        arguments.push_back(value);
    };
    // Replaces the empty list with extra, so the caller's arguments come first.
    arguments = extra;
    // Printed as unsigned, so a start page of -1 would become "4294967295".
    option("/PAGE", std::to_string(static_cast<uint32_t>(app.m_nStartPage)));
    if (app.m_bNoLaunch) arguments.push_back("/NL");
    if (app.m_bUpdateMode) arguments.push_back("/U");
    // Without a window there is no welcome page to choose the folder in the elevated copy.
    if (app.m_bUnattended) {
        arguments.push_back("/Q");
        option("/I", app.m_strInstallDir);
    }
    // The proxy settings go along only with a server. Port and scheme default to "8080" and
    // "BASIC", so they are normally passed too.
    if (app.m_bProxyServerGiven) {
        option("/PROXYSERVER", app.m_strProxyServer);
        if (!app.m_strProxyUser.empty()) option("/PROXYUSER", app.m_strProxyUser);
        if (!app.m_strProxyPassword.empty()) {
            option("/PROXYPASSWORD", CAppCommandLine::kStandardInputValue);
            // The trailing newline ends the password line that the copy reads.
            request.input = app.m_strProxyPassword + "\n";
        }
        if (!app.m_strProxyPort.empty()) option("/PROXYPORT", app.m_strProxyPort);
        if (!app.m_strProxyAuthType.empty()) option("/PROXYAUTHTYPE", app.m_strProxyAuthType);
    }
    if (!app.m_strVendor.empty()) option("/SVEN", app.m_strVendor);
    if (!app.m_strVersion.empty()) option("/SVER", app.m_strVersion);
    return request;
}

}  // namespace zavro::app
