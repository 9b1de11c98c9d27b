/*
 * Stores the user's join choice in the installed product's service configuration. An elevated
 * process writes it directly through CPostInstallConfiguration. Otherwise the process starts an
 * elevated copy with "/RAVENRING 1|0", which runs StoreRavenringChoiceHere, and waits for it.
 * Failures become the IDS_RAVENRING_NOT_SAVED text with the cause filled in. The copy itself
 * reports through exit code 0 or 1603.
 */
#include "app/RavenringChoiceStore.h"

#include <QApplication>
#include <QEventLoop>

#include "app/ElevationFailure.h"
#include "app/InstallZAVROApp.h"
#include "app/UserMessage.h"
#include "install/FailureCause.h"
#include "install/PostInstallConfiguration.h"
#include "log/ClientLog.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "service/ServerConnection.h"
#include "service/ServiceExistsEvent.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace zavro::app {
namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "SaveRavenringChoice";
constexpr uint32_t kExitFailed = 1603;
// The wait is sliced into 50 ms steps so pending events are handled between them.
constexpr int kPollMs = 50;

// The cause fills the text's single placeholder.
std::string NotSaved(const std::string& cause) {
    return strings::FillPlaceholders(MfcHelper::LoadText(IDS_RAVENRING_NOT_SAVED), {cause});
}

// Stores the choice through the current connection; empty, or why it was not stored.
std::string StoreThroughConnection(const CInstallZAVROApp& app, bool join) {
    if (CPostInstallConfiguration(app.m_nNewProductCode).EnableRavenring(join)) return {};
    // An open service-exists event means the service runs but refused the change; otherwise the
    // cause describes a service that is not running, in the user's language.
    return NotSaved(OpenTQAMServiceExistsEvent()
                        ? MfcHelper::LoadText(IDS_SERVICE_REFUSED_CHANGE)
                        : ServiceNotRunningCause(static_cast<uint16_t>(app.m_wLanguage)));
}

// The exit status of the elevated copy once it has ended, the events of this process's window
// handled meanwhile except the user's input.
uint32_t WaitShowingProgress(platform::Process& copy) {
    // User input is excluded while repaint and other events still run, so the page cannot be acted
    // on until the copy ends; the override cursor is restored after the loop.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (!copy.Wait(kPollMs)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    return copy.ExitCode();
}

}  // namespace

int StoreRavenringChoiceHere(const CInstallZAVROApp& app) {
    // With no choice set, the copy stores "do not join".
    const bool join = app.m_optRavenringChoice.value_or(false);
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "Storing the Ravenring choice (%s) only.",
              join ? "join" : "do not join");
    // The connection object lives until the function returns, covering the store below.
    CServerConnectionInstance connection;
    const std::string problem = StoreThroughConnection(app, join);
    if (problem.empty()) return 0;
    PrintFailureLine(problem, kExitFailed);
    return static_cast<int>(kExitFailed);
}

std::string SaveRavenringChoice(CInstallZAVROApp& app, bool join) {
    using namespace zavro::platform;
    if (IsProcessElevated()) return StoreThroughConnection(app, join);
    // Nobody is asked for a password for a copy that could only fail.
    if (!OpenTQAMServiceExistsEvent())
        return NotSaved(ServiceNotRunningCause(static_cast<uint16_t>(app.m_wLanguage)));
    // When the service already holds the same choice, nobody is asked to elevate.
    if (CPostInstallConfiguration(app.m_nNewProductCode).HoldsRavenringChoice(join)) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "The service holds the Ravenring choice already.");
        return {};
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
              "Not elevated: an elevated copy stores the Ravenring choice.");
    // The copy takes the single-instance lock like any start of the installer.
    app.m_pInstanceMutex.reset();
    uint32_t error = ERROR_SUCCESS;
    std::string why;
    // The copy gets only "/RAVENRING" and "1" or "0", none of this process's other settings. The
    // instance lock released above stays released even if the launch fails.
    const std::unique_ptr<Process> copy =
        LaunchElevated(app.m_strProgramPath, {"/RAVENRING", join ? "1" : "0"}, {}, &error, &why);
    if (copy) {
        const uint32_t status = WaitShowingProgress(*copy);
        // A success mapping means status is the copy's own exit code: 0 is stored, and any other
        // number is shown. Otherwise, or when no copy started, the elevation error is described
        // below.
        error = ElevationHelperError(status);
        if (error == ERROR_SUCCESS) {
            if (status == 0) return {};
            ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "The elevated copy ended with exit status %u.",
                      status);
            return NotSaved(strings::FillPlaceholders(MfcHelper::LoadText(IDS_RAVENRING_COPY_FAILED),
                                                      {std::to_string(status)}));
        }
    }
    if (!why.empty()) ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "%s", why.c_str());
    ClientLogError(error, LOG_LEVEL_ERROR, kSystem, kContext,
                   "The Ravenring choice could not be stored with administrator rights.");
    return NotSaved(DescribeElevationFailure(error, why).text);
}

}  // namespace zavro::app
