// bench-install: a whole installation against a local update service, done by
// `zavro-setup /Q` and by hand with the command-line programs, a fresh sandbox (ZAVRO_ROOT and a
// private bus) for every round. The update service (quorl-publish, nginx) offers the product
// package with 50 MiB of incompressible data and the build's first definitions. Prints the median
// time of every step for both, the median totals and the unattended mode's overhead against its
// goal of at most one second.
//
//   bench-install [--rounds N] [--only unattended|hand]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSandbox.h"
#include "HandRun.h"
#include "UnattendedRun.h"
#include "support/QuorlService.h"
#include "support/TempFolder.h"

namespace {

using namespace zavro::bench;

// Payload size handed to MakePackages and to every round's HasInstalledData check: 50u * 1024 *
// 1024 = 52,428,800 bytes, which the header line prints as 50 MiB.
constexpr size_t kPayloadBytes = 50u * 1024 * 1024;
// Upper bound for the unattended median total minus the hand-run median total; PrintTable compares
// with <=, so a difference of exactly 1.00 s still counts as met.
constexpr double kOverheadGoalSeconds = 1.0;

// Flushes stdout first so the round lines already printed come out before the error. Once
// Interrupted() is set, the caller's message is replaced by "interrupted". Always returns 1, which
// main passes on as its exit code.
int Fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "bench-install: %s\n", Interrupted() ? "interrupted" : message.c_str());
    return 1;
}

// Defaults when no option is given: three rounds of both kinds of installation.
struct Options {
    int rounds = 3;
    bool unattended = true;
    bool hand = true;
};

// Arguments are read left to right, and a repeated option overwrites the earlier one. --rounds
// needs a value that atoi reads as positive, so "0", "-2" or "abc" fall through to the usage text.
// --only accepts just the two names and turns one kind on and the other off. Any other argument,
// or an option missing its value, prints usage and returns false, which main turns into exit code
// 2.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            options.rounds = std::atoi(argv[++i]);
        } else if (arg == "--only" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "unattended" || std::string(argv[i + 1]) == "hand")) {
            const std::string only = argv[++i];
            options.unattended = only == "unattended";
            options.hand = only == "hand";
        } else {
            std::fprintf(stderr, "usage: bench-install [--rounds N] [--only unattended|hand]\n");
            return false;
        }
    }
    return true;
}

// The step names in the order of the installation, whichever run named them first.
std::vector<std::string> StepNames(const std::vector<StepTimes>& a, const std::vector<StepTimes>& b) {
    // Names are kept in first-seen order, unattended rounds before hand rounds, and a linear
    // search skips duplicates. A hand-run step whose name already came from an unattended round
    // therefore keeps that round's position.
    std::vector<std::string> names;
    for (const auto* rounds : {&a, &b}) {
        for (const StepTimes& steps : *rounds) {
            for (const StepTime& step : steps) {
                bool known = false;
                for (const std::string& name : names) known = known || name == step.name;
                if (!known) names.push_back(step.name);
            }
        }
    }
    // The process's own start-up and exit belongs at the end, next to the totals.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "start-up and exit") {
            names.erase(names.begin() + static_cast<long>(i));
            names.push_back("start-up and exit");
            break;
        }
    }
    return names;
}

// The median of one step over the rounds; negative when no round had that step.
double StepMedian(const std::vector<StepTimes>& rounds, const std::string& name) {
    // Collects the step's seconds from every round that has it. The -1 sentinel is what Seconds
    // prints as "-", and it suppresses that row's difference.
    std::vector<double> values;
    for (const StepTimes& steps : rounds) {
        for (const StepTime& step : steps) {
            if (step.name == name) values.push_back(step.seconds);
        }
    }
    return values.empty() ? -1 : Median(values);
}

// Each round is totalled first and the median is taken of those totals, so the total row need not
// equal the sum of the step medians above it.
double TotalMedian(const std::vector<StepTimes>& rounds) {
    std::vector<double> totals;
    for (const StepTimes& steps : rounds) totals.push_back(Total(steps));
    return Median(totals);
}

std::string Seconds(double value) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

void PrintTable(const std::vector<StepTimes>& unattended, const std::vector<StepTimes>& hand) {
    std::printf("\n%-28s %14s %14s %12s\n", "median of the rounds", "zavro-setup /Q", "by hand",
                "difference");
    for (const std::string& name : StepNames(unattended, hand)) {
        const double q = StepMedian(unattended, name);
        const double h = StepMedian(hand, name);
        // A difference is shown only when both kinds have the step. Its sign is "+" when /Q took
        // longer, e.g. q 4.20 and h 3.95 give "+0.25 s"; equal medians give "+0.00 s".
        const std::string difference =
            q >= 0 && h >= 0 ? (q >= h ? "+" : "-") + Seconds(q >= h ? q - h : h - q) : "";
        std::printf("%-28s %14s %14s %12s\n", name.c_str(), Seconds(q).c_str(), Seconds(h).c_str(),
                    difference.c_str());
    }
    // With --only, one vector stays empty, so its total prints "-" and the early return below
    // skips the overhead line.
    const double q = unattended.empty() ? -1 : TotalMedian(unattended);
    const double h = hand.empty() ? -1 : TotalMedian(hand);
    std::printf("%-28s %14s %14s\n", "total", Seconds(q).c_str(), Seconds(h).c_str());
    if (q < 0 || h < 0) return;
    // Worked case: a /Q median total of 12.60 s against a hand-run 11.90 s gives +0.70 s, which
    // meets the goal.
    const double overhead = q - h;
    std::printf("\noverhead of /Q (its total minus the hand-run total): %+.2f s; goal: at most %.0f s: %s\n",
                overhead, kOverheadGoalSeconds, overhead <= kOverheadGoalSeconds ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Exit code 2 for a usage error, kept apart from Fail's 1 for a failed run.
    if (!ParseOptions(argc, argv, options)) return 2;
    // No window and no proxy: the unattended installation needs neither.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);

    // After this, Interrupted() is polled before each costly phase: package creation, every round,
    // and every hand-run step.
    StopOnInterrupt();
    // Everything the benchmark creates lives under this folder: packages, work, and the service's
    // site.
    zavro::test::TempFolder folder("zavro-bench-install");
    const std::string packages = folder.path() + "/packages";
    std::string error;
    // The payload size passed here is the same one each round later checks for in the installed
    // data.
    if (!MakePackages(packages, folder.path() + "/work", kPayloadBytes, error)) return Fail(error);
    if (Interrupted()) return Fail("interrupted");
    // Both kinds of installation are pointed at the same quorl.aspx URL of this one service.
    zavro::test::QuorlService service(packages, folder.path() + "/site");
    if (!service.Start(error)) return Fail(error);
    const std::string url = service.Url("/QUORL/quorl.aspx");

    // Every file except packages.ini and those whose names start with "ThreatDef" is taken to be
    // the product package. Its size is only used for the header line.
    uintmax_t packageBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(packages)) {
        if (entry.path().filename() != "packages.ini" &&
            entry.path().filename().string().rfind("ThreatDef", 0) != 0)
            packageBytes = entry.file_size();
    }
    std::printf(
        "A whole installation from %s: the product package (%.1f MiB, of it %zu MiB incompressible data)\n"
        "and the first definitions; %d rounds of each kind, every round on a fresh sandbox and private "
        "bus.\n",
        url.c_str(), static_cast<double>(packageBytes) / (1024.0 * 1024.0), kPayloadBytes / (1024 * 1024),
        options.rounds);
    std::fflush(stdout);

    std::vector<StepTimes> unattended, hand;
    // Within each round, /Q runs first and the hand run second, each on a RoundMachine of its own
    // that is started fresh and cleaned afterwards. Any failure ends the benchmark before the
    // table is printed.
    for (int round = 1; round <= options.rounds; ++round) {
        if (Interrupted()) return Fail("interrupted");
        if (options.unattended) {
            RoundMachine machine;
            UnattendedRound result;
            if (!machine.Start(error)) return Fail(error);
            // HasInstalledData is only consulted when the installation itself reported success.
            // Whichever of the two failed supplies the error that gets the round prefix.
            if (!RunUnattended(url, machine, result, error) ||
                !machine.HasInstalledData(kPayloadBytes, error))
                return Fail("round " + std::to_string(round) + ", /Q: " + error);
            if (!machine.Clean(error)) return Fail("round " + std::to_string(round) + ", after /Q: " + error);
            std::printf("round %d: zavro-setup /Q %s (\"%s\")\n", round, Seconds(result.wallSeconds).c_str(),
                        result.finalText.c_str());
            // The printed figure is the whole process's wall time. The stored steps, including the
            // split-off configuration, feed the medians.
            unattended.push_back(result.steps);
        }
        if (options.hand) {
            RoundMachine machine;
            StepTimes steps;
            if (!machine.Start(error)) return Fail(error);
            if (!RunByHand(url, machine, steps, error) || !machine.HasInstalledData(kPayloadBytes, error))
                return Fail("round " + std::to_string(round) + ", by hand: " + error);
            if (!machine.Clean(error))
                return Fail("round " + std::to_string(round) + ", after the hand run: " + error);
            // The hand run has no process of its own to time, so its round figure is the sum of
            // its step times.
            std::printf("round %d: by hand %s\n", round, Seconds(Total(steps)).c_str());
            hand.push_back(steps);
        }
        std::fflush(stdout);
    }
    // The table is printed only once every requested round has succeeded.
    PrintTable(unattended, hand);
    return 0;
}
