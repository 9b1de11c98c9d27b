/*
 * Starts a server program on freshly picked loopback ports, with up to three attempts. Each
 * attempt picks new ports, lets prepare write the configuration, starts the program and waits for
 * every port. A retry is needed because FreeLoopbackPort frees its port before the server binds
 * it, so another process may take it first.
 */
#include "DaemonLauncher.h"

#include "LoopbackPort.h"
#include "TempFolder.h"

namespace zavro::test {

namespace {
constexpr int kAttempts = 3;
}

bool LaunchDaemon(const DaemonLaunch& launch, ChildProcess& process, std::vector<uint16_t>& ports,
                  std::string& error) {
    // A missing program fails at once, without any attempt.
    const std::string path = FindProgram(launch.program);
    if (path.empty()) {
        error = launch.program + " is not installed; install the Debian package " + launch.package +
                " (scripts/bootstrap does)";
        return false;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ports.clear();
        for (size_t i = 0; i < launch.portCount; ++i) ports.push_back(FreeLoopbackPort());
        std::vector<std::string> argv = launch.prepare(ports, error);
        if (argv.empty()) return false;
        argv.insert(argv.begin(), path);
        if (!process.Start(argv, launch.outputFile)) {
            error = "could not start " + path;
            return false;
        }
        bool ready = true;
        // Short-circuits: after one port times out (10 s by default), the later ports are not
        // waited for.
        for (uint16_t port : ports) ready = ready && WaitForLoopbackPort(port);
        // IsRunning is checked as well, since a port might be answered by another process after
        // the server died.
        if (ready && process.IsRunning()) return true;
        // Clears the held pid; ChildProcess::Start refuses while one is held.
        process.Stop();
    }
    // The output file was appended to on every attempt, so it shows all of them.
    error = launch.program + " did not start listening; its output:\n" + ReadFile(launch.outputFile);
    return false;
}

}  // namespace zavro::test
