#pragma once
// What both kinds of round share: the published packages, a fresh machine per round (sandbox,
// private bus, the product removed again at the end), timed child processes and the step table.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"

namespace zavro::bench {

// A child process run to its end (ended when it runs longer than limit), its output kept and its
// wall time measured.
struct Timed {
    int exitCode = -1;
    double seconds = 0;
    std::string out;
    std::string err;
};
Timed RunTimed(const std::vector<std::string>& argv, std::chrono::seconds limit = std::chrono::seconds(300));

// Ctrl-C and SIGTERM end the child RunTimed waits for and mark the benchmark as interrupted, so
// that it stops after the round in hand and cleans up as after a failure (the product's
// service, started detached, would otherwise outlive it).
void StopOnInterrupt();
bool Interrupted();

// The time of each step of one round, in the order of the installation.
struct StepTime {
    std::string name;
    double seconds = 0;
};
using StepTimes = std::vector<StepTime>;
double Total(const StepTimes& steps);
// Adds seconds to the step of that name, appending it when it is new.
void AddTo(StepTimes& steps, const std::string& name, double seconds);

// The folder quorl-publish reads: the build's packages.ini and definitions, and the product
// package of the build packed again with payloadBytes of pseudo-random (incompressible) data
// added, so that downloading and installing it really move that much. work holds the payload
// while it is packed.
bool MakePackages(const std::string& folder, const std::string& work, size_t payloadBytes,
                  std::string& error);

// The data file MakePackages adds, below the install folder.
inline constexpr const char* kDataFile = "Data/ballast.bin";

// The product's install folder as both rounds give it to the product package.
inline constexpr const char* kInstallDir = "/opt/Ostrel Software/ZAVRO";

// One round's machine: a fresh ZAVRO_ROOT and a private bus for the product service. At the end
// the product is uninstalled (its service with it); a service still running then is ended, so
// that no round leaves a process behind.
class RoundMachine {
public:
    RoundMachine() = default;
    ~RoundMachine();
    RoundMachine(const RoundMachine&) = delete;
    RoundMachine& operator=(const RoundMachine&) = delete;

    bool Start(std::string& error);
    // Uninstalls the product when it is there and stops what is left; false with error when the
    // product's own removal failed or left its service running.
    bool Clean(std::string& error);

    // Whether the installation put the package's data file, whole, into the install folder.
    bool HasInstalledData(size_t bytes, std::string& error) const;

    const std::string& root() const { return m_sandbox.root(); }
    const std::string& scratch() const { return m_sandbox.scratch(); }
    void SetEnv(const std::string& name, const std::optional<std::string>& value) {
        m_sandbox.SetEnv(name, value);
    }

private:
    test::TestSandbox m_sandbox;
    test::PrivateBus m_bus;
    bool m_cleaned = false;
};

double Median(std::vector<double> values);

}  // namespace zavro::bench
