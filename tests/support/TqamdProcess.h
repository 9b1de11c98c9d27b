#pragma once
// The reference product service (build/bin/tqamd) run by a test on the bus named by
// ZAVRO_SERVICE_BUS, with the test's environment (ZAVRO_ROOT, TQAMD_FAULTS, the scripted
// engine's variables, LD_LIBRARY_PATH).

#include <string>

#include "ChildProcess.h"

namespace zavro::test {

class TqamdProcess {
public:
    explicit TqamdProcess(std::string outputFile) : m_output(std::move(outputFile)) {}
    ~TqamdProcess() { Kill(); }
    TqamdProcess(const TqamdProcess&) = delete;
    TqamdProcess& operator=(const TqamdProcess&) = delete;

    // Starts tqamd and waits (up to 10 s) until it owns its name; false with error otherwise.
    bool Start(std::string& error);
    // SIGTERM and the exit status (tqamd releases its name and exits 0); -1 when it has not
    // ended within 30 s, and is then killed.
    int Terminate();
    // Ends it at once, as a crash would.
    void Kill();
    // Freezes and thaws it (SIGSTOP, SIGCONT): a service that keeps its name but answers nothing.
    void Pause();
    void Resume();
    bool IsRunning() { return m_process.IsRunning(); }
    pid_t pid() const { return m_process.pid(); }
    // What tqamd wrote on its standard output and error so far.
    std::string Output() const;

private:
    std::string m_output;
    ChildProcess m_process;
};

}  // namespace zavro::test
