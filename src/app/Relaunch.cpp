// Starting an elevated copy of the installer with the same settings.

#include "app/InstallZAVROApp.h"
#include "app/RelaunchParameters.h"
#include "log/ClientLog.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/Process.h"

bool CInstallZAVROApp::RelaunchWithElevation(const std::string& extra) {
    using namespace zavro::platform;
    const std::string parameters = zavro::app::BuildRelaunchParameters(*this, extra);
    // The copy reads its options as the system splits a command line; the program's name in front
    // only makes the line complete.
    std::vector<std::string> arguments = SplitCommandLine("zavro-setup " + parameters);
    arguments.erase(arguments.begin());

    // The elevated copy must be able to take the single-instance lock.
    m_pInstanceMutex.reset();

    const uint32_t error = StartElevated(m_strProgramPath, arguments);
    if (error != ERROR_SUCCESS) {
        ClientLogError(
            error, LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::RelaunchWithElevation",
            "ShellExecuteEx failed while attempting to run as an Administrator.  The Installer may "
            "need to be run as administrator manually.");
        return false;
    }
    ExitInstance();
    return true;
}
