#pragma once
// A program started by a test fixture. Its standard output and error go to a file; the process
// is stopped and reaped when the object goes away, also when the test failed.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zavro::test {

// The full path of a program found in PATH or the system's sbin folders; empty when missing.
std::string FindProgram(const std::string& name);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. False when it could not be started. Standard error goes to
    // errorFile when one is named, else together with standard output to outputFile.
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile,
               const std::string& errorFile = {});
    bool IsRunning();
    // Waits until the process runs program (also once that file is removed), no longer the one that
    // started it; false when it does not within a few seconds.
    bool WaitUntilItRuns(const std::string& program);
    // SIGTERM, then SIGKILL if it has not ended within a few seconds; reaps it.
    void Stop();
    // Waits for the end; the exit status (or 128 + signal), -1 when it was not started.
    int Wait();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// Runs a program to its end; its exit status, -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, const std::string& outputFile);

struct ProgramOutput {
    int exitCode = -1;  // -1 when it could not be started
    std::string out;    // standard output
    std::string err;    // standard error
};

// Waits for a started process to end and reads what it wrote to the two files.
ProgramOutput CollectProgramOutput(pid_t pid, const std::string& outputFile, const std::string& errorFile);

// Runs a program to its end with input as its standard input, keeping output and error apart.
ProgramOutput RunProgramSeparately(const std::vector<std::string>& argv, const std::string& input = {});

// As RunProgramSeparately with nothing on standard input, for a program that might never end: one
// still running after limitSeconds is stopped, and its exit code reads -1.
ProgramOutput RunProgramWithin(const std::vector<std::string>& argv, int limitSeconds);

}  // namespace zavro::test
