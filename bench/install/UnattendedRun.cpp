// The whole unattended installation: `zavro-setup /Q` as an administrator, the update service's
// address from the operator's policy value. Its stage lines ("[   t s] <stage>", seconds since
// its state machine started) give the time of each state; what the process took beyond them is
// its start-up and exit. The first configuration runs inside the "Installing" stage, between the
// product installer's end and the next stage: the log's records (their tick column is the
// monotonic clock in nanoseconds) tell where it begins.

#include "UnattendedRun.h"

#include <optional>
#include <regex>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/LogFileText.h"

namespace zavro::bench {

namespace {

struct StageName {
    const char* prefix;
    const char* step;
};

// The stage lines' texts and the step each starts; the hand-run steps have the same names.
constexpr StageName kStages[] = {
    {"Downloading software", "download"},
    {"Downloading update", "download"},
    {"Installing", "install"},
    {"Configuring", "configuration"},
    {"Downloading threat definitions", "definitions download"},
    {"Applying threat definitions", "apply"},
    {"Scanning", "scan"},
};

std::string StepOf(const std::string& text) {
    for (const StageName& stage : kStages) {
        if (text.rfind(stage.prefix, 0) == 0) return stage.step;
    }
    return text;
}

// The tick (ns) of the first log record from context whose message starts with message.
std::optional<uint64_t> RecordTicks(const std::vector<std::string>& lines, const std::string& context,
                                    const std::string& message) {
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = test::LogFields(line);
        if (fields.size() < 8 || fields[6] != context + ":" || fields[7].rfind(message, 0) != 0) continue;
        try {
            return std::stoull(fields[4]);
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> ConfigurationSeconds(const std::string& root) {
    const std::vector<std::string> lines = test::LogLines(test::ReadLogText(test::SandboxLogFile(root)));
    // The product installer's exit code read, then the stage after the configuration.
    const auto installed = RecordTicks(lines, "CPageProgress::OnTimer", "GetExi");
    const auto next = RecordTicks(lines, "UnattendedInstall", "Downloading threat definitions");
    if (!installed || !next || *next < *installed) return std::nullopt;
    return static_cast<double>(*next - *installed) / 1e9;
}

bool ParseStageLines(const std::string& output, StageLines& lines, std::string& error) {
    static const std::regex line(R"(^\[\s*([0-9]+(?:\.[0-9]+)?) s\] (.*)$)");
    static const std::regex status(R"(\(exit status (-?[0-9]+)\)$)");
    std::istringstream in(output);
    std::string text;
    lines = {};
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::smatch match;
        if (!std::regex_match(text, match, line)) continue;
        const double at = std::stod(match[1].str());
        std::smatch code;
        const std::string message = match[2].str();
        if (std::regex_search(message, code, status)) {
            lines.finalAt = at;
            lines.finalText = message;
            lines.exitStatus = std::stoi(code[1].str());
            return true;
        }
        lines.stages.push_back({message, at});
    }
    error = "no final line with an exit status in the output";
    return false;
}

StepTimes StepsOf(const StageLines& lines, double wallSeconds) {
    StepTimes steps;
    for (size_t i = 0; i < lines.stages.size(); ++i) {
        const double end = i + 1 < lines.stages.size() ? lines.stages[i + 1].at : lines.finalAt;
        AddTo(steps, StepOf(lines.stages[i].text), end - lines.stages[i].at);
    }
    const double first = lines.stages.empty() ? lines.finalAt : lines.stages.front().at;
    AddTo(steps, "start-up and exit", wallSeconds - (lines.finalAt - first));
    return steps;
}

bool RunUnattended(const std::string& url, RoundMachine& machine, UnattendedRound& round,
                   std::string& error) {
    const Timed policy =
        RunTimed({test::BuildProgram("zavro-reg"), "add", R"(HKLM\Software\Policies\Ostrel Software\ZAVRO)",
                  "/v", "UpdateServiceURL", "/d", url, "/f"});
    if (policy.exitCode != 0) {
        error = "zavro-reg could not write the policy value: " + policy.err;
        return false;
    }
    machine.SetEnv("ZAVRO_EUID", "0");
    const Timed run = RunTimed({test::BuildProgram("zavro-setup"), "/Q"});
    round.output = run.out;
    round.exitCode = run.exitCode;
    round.wallSeconds = run.seconds;
    StageLines lines;
    if (!ParseStageLines(run.out, lines, error)) {
        error += " (exit code " + std::to_string(run.exitCode) + ")\n" + run.out + run.err;
        return false;
    }
    round.finalText = lines.finalText;
    if (lines.exitStatus != 0 || run.exitCode != 0) {
        error = "zavro-setup /Q ended with " + std::to_string(run.exitCode) + ": " + lines.finalText;
        return false;
    }
    round.steps = StepsOf(lines, run.seconds);
    bool configurationLine = false;
    for (const StepTime& step : round.steps)
        configurationLine = configurationLine || step.name == "configuration";
    if (!configurationLine) {
        // Split off the configuration from the stage that holds it, keeping the order.
        const std::optional<double> configuration = ConfigurationSeconds(machine.root());
        for (size_t i = 0; configuration && i < round.steps.size(); ++i) {
            if (round.steps[i].name != "install") continue;
            round.steps[i].seconds -= *configuration;
            round.steps.insert(round.steps.begin() + static_cast<long>(i) + 1,
                               {"configuration", *configuration});
            break;
        }
    }
    return true;
}

}  // namespace zavro::bench
