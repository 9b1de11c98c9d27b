/*
 * Runs the installation without a window. CProgressStateMachine is driven with this object as its
 * host, and a local event loop spins until PageDone records the outcome. ApplyInstallOutcome then
 * applies it, and the outcome is mapped to an exit code. Every report is printed to standard
 * output with the seconds since Run began and also logged.
 */
#include "app/UnattendedInstall.h"

#include <QEventLoop>
#include <cstdio>

#include "app/InstallProgressSettings.h"
#include "app/InstallZAVROApp.h"
#include "install/FailureCause.h"
#include "log/ClientLog.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace zavro::app {

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "UnattendedInstall";

// Nothing waits for a tick or a picture: the state machine moves on once a state's work is done.
ProgressTiming UnattendedTiming() {
    ProgressTiming timing;
    // A short tick, and leaveWhenDone moves each state on as soon as its work ends.
    timing.tick = std::chrono::milliseconds(20);
    timing.leaveWhenDone = true;
    return timing;
}

}  // namespace

UnattendedInstall::UnattendedInstall(CInstallZAVROApp& app)
    : m_app(app), m_start(std::chrono::steady_clock::now()) {}

uint32_t UnattendedInstall::Run() {
    // Restarts the clock so the reported times count from Run, not from construction.
    m_start = std::chrono::steady_clock::now();
    // A downgrade ends before any state machine is built.
    if (m_app.m_bDowngrade) return Finish(kExitNewerVersionInstalled, IDS_UNATTENDED_DOWNGRADE);

    ProgressSettings settings = InstallProgressSettings(m_app);
    CProgressStateMachine machine(*this, settings, UnattendedTiming());
    QEventLoop loop;
    machine.Start();
    while (!m_done) loop.processEvents(QEventLoop::WaitForMoreEvents);
    machine.Stop();
    // The outcome is applied with the machine's settings after Stop, before an exit code is
    // chosen.
    ApplyInstallOutcome(m_app, machine.Settings(), m_outcome);

    // Nothing to do with a product installed means it is up to date. With none installed, the run
    // fails as "software not downloaded".
    if (m_outcome.nothingToDo) {
        if (m_app.m_nInstalledProductCode != 0) return Finish(kExitInstalled, IDS_UNATTENDED_UP_TO_DATE);
        std::string reason;
        LoadStringForLanguage(static_cast<uint16_t>(m_app.m_wLanguage), IDS_SOFTWARE_NOT_DOWNLOADED, reason);
        return Finish(kExitInstallFailed, IDS_UNATTENDED_FAILED, reason);
    }
    // Checks run in this order: an error text wins over a needed restart.
    if (!m_outcome.errorText.empty())
        return Finish(kExitInstallFailed, IDS_UNATTENDED_FAILED, m_outcome.errorText);
    if (m_outcome.needRestart) return Finish(kExitRestartNeeded, IDS_UNATTENDED_RESTART);
    return Finish(kExitInstalled, IDS_UNATTENDED_INSTALLED);
}

void UnattendedInstall::SetStageText(const std::string& text) {
    // Empty or repeated texts are skipped, so a stage set again prints only once.
    if (text.empty() || text == m_stage) return;
    m_stage = text;
    Report(text);
}

void UnattendedInstall::StateEntered(int32_t state) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "%s after %.3f s", ProgressStateName(state), seconds);
}

void UnattendedInstall::PageDone(const ProgressOutcome& outcome) {
    m_outcome = outcome;
    m_done = true;
}

void UnattendedInstall::Report(const std::string& rawText) const {
    // One line per report: messages written for a dialog may hold line breaks.
    std::string text = rawText;
    // "A\r\nB" becomes "A  B".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Produces lines such as "[    3.25 s] text". The flush makes each line visible at once when
    // output is piped.
    std::printf("[%8.2f s] %s\n", seconds, text.c_str());
    std::fflush(stdout);
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "%s", text.c_str());
}

uint32_t UnattendedInstall::Finish(uint32_t exitCode, uint32_t textId, const std::string& detail) {
    // A failure names the log with the details; the outcome stays the last line.
    if (exitCode == kExitInstallFailed) {
        if (const std::string log = LogLocationText(static_cast<uint16_t>(m_app.m_wLanguage)); !log.empty())
            Report(log);
    }
    std::string format;
    LoadStringForLanguage(static_cast<uint16_t>(m_app.m_wLanguage), textId, format);
    const std::string code = std::to_string(exitCode);
    // Without a detail, the text's only placeholder gets the code. With a detail, the text must
    // take the detail first and then the code.
    Report(detail.empty() ? strings::FillPlaceholders(format, {code})
                          : strings::FillPlaceholders(format, {detail, code}));
    return exitCode;
}

}  // namespace zavro::app
