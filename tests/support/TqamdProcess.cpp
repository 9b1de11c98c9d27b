/*
 * Runs the service binary as a child whose standard output and error go to one file. It knows the
 * service is ready by polling that file for the line tqamd prints once it owns its bus name.
 * Terminate, Kill, Pause and Resume all act on the child's pid with signals.
 */
#include "TqamdProcess.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "BuildPaths.h"
#include "TempFolder.h"

namespace zavro::test {

bool TqamdProcess::Start(std::string& error) {
    // Emptying the file first keeps a "serving" line from an earlier run in the same file from
    // counting as this start.
    WriteFile(m_output, "");
    if (!m_process.Start({BuildProgram("tqamd")}, m_output)) {
        error = "tqamd could not be started";
        return false;
    }
    // tqamd says so once its name has an owner.
    for (int i = 0; i < 200; ++i) {
        if (Output().find("tqamd: serving") != std::string::npos) return true;
        if (!m_process.IsRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "tqamd did not come up: " + Output();
    Kill();
    return false;
}

int TqamdProcess::Terminate() {
    if (m_process.pid() > 0 && m_process.IsRunning()) ::kill(m_process.pid(), SIGTERM);
    // A service that does not stop would hold the test for ever.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_process.IsRunning()) {
        if (std::chrono::steady_clock::now() >= end) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached only once the process has stopped running, so Wait yields its exit status.
    return m_process.Wait();
}

void TqamdProcess::Kill() {
    if (m_process.pid() > 0 && m_process.IsRunning()) {
        ::kill(m_process.pid(), SIGCONT);
        ::kill(m_process.pid(), SIGKILL);
    }
    m_process.Wait();
}

void TqamdProcess::Pause() {
    ::kill(m_process.pid(), SIGSTOP);
}

void TqamdProcess::Resume() {
    ::kill(m_process.pid(), SIGCONT);
}

std::string TqamdProcess::Output() const {
    return ReadFile(m_output);
}

}  // namespace zavro::test
