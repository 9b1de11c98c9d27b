// Starting an elevated copy of the installer with the same settings.

#include <cstdio>

#include "app/InstallZAVROApp.h"
#include "app/RelaunchParameters.h"
#include "log/ClientLog.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/Process.h"

namespace {

// The copy reads its options as the system splits a command line; the program's name in front
// only makes the line complete.
std::vector<std::string> RelaunchArguments(const CInstallZAVROApp& app, const std::string& extra) {
    std::vector<std::string> arguments =
        zavro::platform::SplitCommandLine("zavro-setup " + zavro::app::BuildRelaunchParameters(app, extra));
    arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace

int CInstallZAVROApp::RunElevatedCopy() {
    using namespace zavro::platform;
    const std::vector<std::string> arguments = RelaunchArguments(*this, std::string());
    // The elevated copy must be able to take the single-instance lock.
    m_pInstanceMutex.reset();
    uint32_t error = ERROR_SUCCESS;
    std::unique_ptr<Process> copy =
        Process::StartArguments(ElevationCommand(m_strProgramPath, arguments), std::string(), &error);
    if (!copy) {
        ClientLogError(error, LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::RunElevatedCopy",
                       "The installer could not be started as an Administrator.");
        std::fprintf(stderr,
                     "zavro-setup: the installation needs administrator rights, and the elevated copy could "
                     "not be started.\n");
        return 1603;
    }
    copy->Wait(-1);
    return static_cast<int>(copy->ExitCode());
}

bool CInstallZAVROApp::RelaunchWithElevation(const std::string& extra) {
    using namespace zavro::platform;
    std::vector<std::string> arguments = RelaunchArguments(*this, extra);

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
