// Starting an elevated copy of the installer with the same settings.

#include <cstdio>

#include "app/InstallZAVROApp.h"
#include "app/RelaunchParameters.h"
#include "log/ClientLog.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/Process.h"

namespace {

// Why the copy could not start, when the elevation said more than its error code.
void LogReason(const std::string& why, const char* context) {
    if (!why.empty()) ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", context, "%s", why.c_str());
}

}  // namespace

int CInstallZAVROApp::RunElevatedCopy() {
    using namespace zavro::platform;
    const zavro::app::RelaunchRequest request = zavro::app::BuildRelaunchRequest(*this, {});
    // The elevated copy must be able to take the single-instance lock.
    m_pInstanceMutex.reset();
    uint32_t error = ERROR_SUCCESS;
    std::string why;
    std::unique_ptr<Process> copy =
        LaunchElevated(m_strProgramPath, request.arguments, request.input, &error, &why);
    if (!copy) {
        LogReason(why, "CInstallZAVROApp::RunElevatedCopy");
        ClientLogError(error, LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::RunElevatedCopy",
                       "The installer could not be started as an Administrator.");
        std::fprintf(stderr,
                     "zavro-setup: the installation needs administrator rights, and the elevated copy could "
                     "not be started.%s%s\n",
                     why.empty() ? "" : " ", why.c_str());
        return 1603;
    }
    copy->Wait(-1);
    return static_cast<int>(copy->ExitCode());
}

bool CInstallZAVROApp::RelaunchWithElevation(const std::vector<std::string>& extra) {
    using namespace zavro::platform;
    const zavro::app::RelaunchRequest request = zavro::app::BuildRelaunchRequest(*this, extra);

    // The elevated copy must be able to take the single-instance lock.
    m_pInstanceMutex.reset();

    std::string why;
    const uint32_t error = StartElevated(m_strProgramPath, request.arguments, request.input, &why);
    if (error != ERROR_SUCCESS) {
        LogReason(why, "CInstallZAVROApp::RelaunchWithElevation");
        ClientLogError(
            error, LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::RelaunchWithElevation",
            "ShellExecuteEx failed while attempting to run as an Administrator.  The Installer may "
            "need to be run as administrator manually.");
        return false;
    }
    ExitInstance();
    return true;
}
