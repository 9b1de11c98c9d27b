#pragma once
// The unattended installation, `zavro-setup /Q`, timed by its own stage lines (UnattendedRun.cpp).

#include <optional>
#include <string>
#include <vector>

#include "BenchSandbox.h"

namespace zavro::bench {

// The lines "[   t s] <text>" of /Q's output: the stages in order and the final line.
struct StageLines {
    struct Stage {
        std::string text;
        double at = 0;
    };
    std::vector<Stage> stages;
    double finalAt = 0;
    std::string finalText;
    int exitStatus = -1;  // the number in the final line
};
bool ParseStageLines(const std::string& output, StageLines& lines, std::string& error);
// The time of each stage (up to the next line), and the rest of the process's wall time.
StepTimes StepsOf(const StageLines& lines, double wallSeconds);

// The first configuration's time, from the log of the run in the sandbox root; nothing when the
// log lacks its records.
std::optional<double> ConfigurationSeconds(const std::string& root);

struct UnattendedRound {
    StepTimes steps;
    double wallSeconds = 0;
    int exitCode = -1;
    std::string finalText;
    std::string output;
};

// One /Q installation on machine against the update service at url.
bool RunUnattended(const std::string& url, RoundMachine& machine, UnattendedRound& round, std::string& error);

}  // namespace zavro::bench
