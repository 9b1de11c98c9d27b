#pragma once
// The installation without a window (/Q): the same state machine as the wizard's progress page,
// ticking as fast as its work allows, with progress and the outcome on standard output and in the
// log. The result is the installer's exit code: 0 installed, 3010 installed and a restart is
// needed, 1603 failed, 1638 a newer version is installed (nothing was done); start-up ends with
// 1618 when another installer runs in the session.

#include <chrono>
#include <cstdint>

#include "install/ProgressStateMachine.h"

class CInstallZAVROApp;

namespace zavro::app {

inline constexpr uint32_t kExitInstalled = 0;
inline constexpr uint32_t kExitRestartNeeded = 3010;
inline constexpr uint32_t kExitInstallFailed = 1603;
inline constexpr uint32_t kExitNewerVersionInstalled = 1638;
inline constexpr uint32_t kExitAnotherSetupRuns = 1618;  // another installer runs: nothing was done

class UnattendedInstall : public IProgressView {
public:
    explicit UnattendedInstall(CInstallZAVROApp& app);

    // Runs the whole installation (or refuses a downgrade) and returns the exit code.
    uint32_t Run();

    void SetStageText(const std::string& text) override;
    void SetProgress(int) override {}
    void StateEntered(int32_t state) override;
    void PageDone(const ProgressOutcome& outcome) override;

private:
    // One line on standard output, with the seconds since the start, and the same in the log.
    void Report(const std::string& rawText) const;
    uint32_t Finish(uint32_t exitCode, uint32_t textId, const std::string& detail = {});

    CInstallZAVROApp& m_app;
    std::chrono::steady_clock::time_point m_start;
    std::string m_stage;
    bool m_done = false;
    ProgressOutcome m_outcome;
};

}  // namespace zavro::app
