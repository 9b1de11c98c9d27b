// Starting an elevated copy of the installer with the same settings.

#include "app/ElevationFailure.h"
#include "app/InstallZAVROApp.h"
#include "app/RelaunchParameters.h"
#include "app/UserMessage.h"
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
    if (copy) {
        copy->Wait(-1);
        const uint32_t status = copy->ExitCode();
        // The copy's own status, unless the elevation helper ended before starting it.
        error = ElevationHelperError(status);
        if (error == ERROR_SUCCESS) return static_cast<int>(status);
    }
    LogReason(why, "CInstallZAVROApp::RunElevatedCopy");
    ClientLogError(error, LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::RunElevatedCopy",
                   "The installer could not be started as an Administrator.");
    const zavro::app::ElevationFailure failure = zavro::app::DescribeElevationFailure(error, why);
    zavro::app::PrintFailureLine(failure.text, failure.exitCode);
    return static_cast<int>(failure.exitCode);
}

bool CInstallZAVROApp::RelaunchWithElevation(const std::vector<std::string>& extra,
                                             zavro::app::ElevationFailure* failure) {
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
        if (failure) *failure = zavro::app::DescribeElevationFailure(error, why);
        return false;
    }
    ExitInstance();
    return true;
}
