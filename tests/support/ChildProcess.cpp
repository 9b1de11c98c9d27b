/*
 * Starts, watches and ends child programs for tests through posix_spawn, with their standard
 * streams redirected to files. A ChildProcess holds the pid of one started child and its decoded
 * exit status. IsRunning, Wait and Stop reap the child at most once and then set the pid to -1, so
 * later calls return the stored status. The free functions either drive a ChildProcess or spawn
 * directly and collect the output files afterwards. Every exit status is decoded the same way: the
 * exit code, or 128 plus the signal number.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempFolder.h"

// The process environment, passed on unchanged so that children see the test's variables.
extern char** environ;

namespace zavro::test {

namespace {
// Starts argv[0] with the given file actions (which it then destroys); -1 when it could not.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions) {
    // posix_spawn needs a null-terminated array of char*; the pointers stay valid while argv is
    // unchanged during the call.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must already be a path (FindProgram gives one).
    const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Destroyed here on every outcome, so callers never destroy the actions themselves.
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Example: a child ended by SIGTERM (15) gives 128 + 15 = 143. Any other kind of status gives -1.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

std::string FindProgram(const std::string& name) {
    // PATH entries come first, then the system folders, so a program found in PATH wins. Empty
    // entries, as in "a::b", are skipped. The first executable candidate is returned.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/local/bin:/usr/bin:/bin";
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile,
                         const std::string& errorFile) {
    // Refuses a second start while a child is still held; Stop or Wait must have cleared m_pid
    // first.
    if (argv.empty() || m_pid > 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // O_APPEND lets several starts with the same file, such as the retries in LaunchDaemon,
    // collect their output in turn.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (errorFile.empty()) {
        // This action follows the open of standard output, so descriptor 2 becomes a copy of the
        // already redirected descriptor 1.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    const pid_t pid = Spawn(argv, actions);
    if (pid < 0) return false;
    m_pid = pid;
    // Clears the status left by an earlier child.
    m_status = -1;
    return true;
}

bool ChildProcess::WaitUntilItRuns(const std::string& program) {
    // The /proc exe link names the image the process runs now, so it changes once the child execs.
    // The loop makes 500 tries of 10 ms, about 5 s; a failed read gives an empty string and simply
    // retries.
    const std::string exe = "/proc/" + std::to_string(m_pid) + "/exe";
    for (int tries = 0; m_pid > 0 && tries < 500; ++tries) {
        std::error_code ec;
        const std::string running = std::filesystem::read_symlink(exe, ec).string();
        if (running == program || running == program + " (deleted)") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ChildProcess::IsRunning() {
    if (m_pid <= 0) return false;
    int status = 0;
    // With WNOHANG, 0 means still running. Any other result ends tracking, but a status is stored
    // only when the reaped pid is ours.
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0) return true;
    m_status = done == m_pid ? DecodeStatus(status) : -1;
    m_pid = -1;
    return false;
}

int ChildProcess::Wait() {
    if (m_pid > 0) {
        int status = 0;
        // Blocks. When waitpid fails the status keeps its earlier value, yet the pid is dropped
        // either way.
        if (::waitpid(m_pid, &status, 0) == m_pid) m_status = DecodeStatus(status);
        m_pid = -1;
    }
    return m_status;
}

void ChildProcess::Stop() {
    if (!IsRunning()) return;
    ::kill(m_pid, SIGTERM);
    // Polls 50 times at 100 ms, about 5 s of grace. IsRunning reaps the child as soon as it ends,
    // so an early return keeps its status.
    for (int i = 0; i < 50; ++i) {
        if (!IsRunning()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(m_pid, SIGKILL);
    // Reaps the child killed by SIGKILL, which IsRunning may not have seen.
    Wait();
}

// Standard input comes from a file rather than a pipe, and both outputs go to files, so a large
// input or output cannot block either side. The output files are read before the temporary folder
// object goes out of scope.
ProgramOutput RunProgramSeparately(const std::vector<std::string>& argv, const std::string& input) {
    ProgramOutput run;
    if (argv.empty()) return run;
    TempFolder folder("zavro-run");
    const std::string in = folder.path() + "/stdin", out = folder.path() + "/stdout",
                      err = folder.path() + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const pid_t pid = Spawn(argv, actions);
    // A failed spawn leaves exitCode at -1 with empty texts.
    if (pid < 0) return run;
    return CollectProgramOutput(pid, out, err);
}

ProgramOutput CollectProgramOutput(pid_t pid, const std::string& outputFile, const std::string& errorFile) {
    ProgramOutput run;
    int status = 0;
    // The files are read even when waitpid fails, and exitCode then stays -1.
    if (::waitpid(pid, &status, 0) == pid) run.exitCode = DecodeStatus(status);
    run.out = ReadFile(outputFile);
    run.err = ReadFile(errorFile);
    return run;
}

ProgramOutput RunProgramWithin(const std::vector<std::string>& argv, int limitSeconds) {
    TempFolder folder("zavro-run");
    const std::string out = folder.path() + "/stdout", err = folder.path() + "/stderr";
    ProgramOutput run;
    ChildProcess process;
    if (!process.Start(argv, out, err)) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    // Polls every 50 ms. For example, with limitSeconds 3 and a program that never ends, the loop
    // stops after about 3 s.
    while (process.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken before Stop, so a program that Stop had to kill reports -1, not 143.
    const bool ended = !process.IsRunning();
    process.Stop();
    // The child has already been reaped by IsRunning, so Wait returns the stored status.
    run.exitCode = ended ? process.Wait() : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

// Standard error shares outputFile, and output is appended to what the file already holds.
int RunProgram(const std::vector<std::string>& argv, const std::string& outputFile) {
    ChildProcess process;
    if (!process.Start(argv, outputFile)) return -1;
    return process.Wait();
}

}  // namespace zavro::test
