/*
 * Splits command lines with the Windows rules and starts child processes, either through
 * posix_spawn as this process's own user or through fork and execve as another account. Start and
 * StartForUser first resolve an unquoted program path with blanks, then pass the argument vector
 * on; StartArguments and StartApplication go through Spawn, and StartArgumentsForUser goes through
 * StartArgumentsAs when InvokingUser yields an account. StartArgumentsAs prepares everything
 * before the fork, and the child reports a failed start through a close-on-exec pipe. A Process
 * then collects the end with waitpid, and a detached thread reaps a child still running when the
 * object goes.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

// This process's own environment, which Spawn passes on unchanged.
extern char** environ;

namespace zavro::platform {

namespace {

// Only space and tab separate arguments, so a newline or carriage return stays part of an
// argument.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The program argument: up to the closing quote when quoted, else up to the next blank.
size_t ReadProgram(const std::string& line, size_t pos, std::string& program) {
    if (pos < line.size() && line[pos] == '"') {
        const size_t close = line.find('"', pos + 1);
        // An unclosed quote runs the program to the end of the line.
        const size_t end = close == std::string::npos ? line.size() : close;
        program = line.substr(pos + 1, end - pos - 1);
        // Characters after the closing quote, up to the next blank, are appended to the program,
        // so "ab"cd gives the program abcd.
        pos = close == std::string::npos ? line.size() : close + 1;
    }
    while (pos < line.size() && !IsBlank(line[pos])) program += line[pos++];
    return pos;
}

// One further argument with the C run time's rules.
size_t ReadArgument(const std::string& line, size_t pos, std::string& argument) {
    bool quoted = false;
    while (pos < line.size()) {
        const char c = line[pos];
        if (!quoted && IsBlank(c)) break;
        // The whole run of backslashes is counted first. Three backslashes and a quote, as in
        // a\\\"b, give one backslash and a literal quote (a\"b); four give two backslashes, and
        // the quote is left unread so that the next pass toggles quoting.
        if (c == '\\') {
            size_t slashes = 0;
            while (pos < line.size() && line[pos] == '\\') ++slashes, ++pos;
            if (pos < line.size() && line[pos] == '"') {
                argument.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    argument += '"';
                    ++pos;
                }
            } else {
                argument.append(slashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes a doubled quote adds one literal quote and stays quoted: "a""b" gives
            // a"b.
            if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
                argument += '"';
                pos += 2;
                continue;
            }
            // The quote characters themselves are dropped: a"b c"d gives one argument, ab cd.
            quoted = !quoted;
            ++pos;
            continue;
        }
        argument += c;
        ++pos;
    }
    return pos;
}

size_t SkipBlanks(const std::string& line, size_t pos) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    return pos;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // stat follows links, and access checks with the real rather than the effective user and group
    // ids.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// An unquoted path with blanks: "/opt/Ostrel Software/ZAVRO/setup /Finish" runs
// "/opt/Ostrel Software/ZAVRO/setup" when that is the first prefix naming an executable file.
std::vector<std::string> SplitResolvingBlanks(const std::string& line) {
    const size_t start = SkipBlanks(line, 0);
    // Only a line whose program is not quoted and that contains a slash is tried; a bare name such
    // as ls goes straight to SplitCommandLine.
    if (start < line.size() && line[start] != '"' && line.find('/', start) != std::string::npos) {
        // end runs up to line.size() inclusive, so the whole line is the last candidate;
        // candidates are tried at each blank, shortest first.
        for (size_t end = start; end <= line.size(); ++end) {
            if (end < line.size() && !IsBlank(line[end])) continue;
            const std::string candidate = line.substr(start, end - start);
            if (candidate.find('/') != std::string::npos && IsExecutableFile(candidate)) {
                // For "/opt/Ostrel Software/ZAVRO/setup /Finish" the candidate "/opt/Ostrel"
                // fails, the longer one passes, and the rest " /Finish" splits into "" and
                // "/Finish", leaving the path and "/Finish".
                std::vector<std::string> args = SplitCommandLine(line.substr(end));
                // The rest starts with a blank, which SplitCommandLine reads as an empty program.
                if (!args.empty() && args.front().empty()) args.erase(args.begin());
                args.insert(args.begin(), candidate);
                return args;
            }
        }
    }
    // When no prefix names an executable file, the program ends at the first blank as usual.
    return SplitCommandLine(line);
}

// Takes an errno value, as posix_spawn returns it or the child reports it, and maps it to a
// Windows error code.
uint32_t SpawnError(int rc) {
    switch (rc) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
            return ERROR_BAD_PATHNAME;
        default:
            return ErrorFromErrno(rc);
    }
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a program is looked for with the PATH of the environment it gets, not ours.
std::vector<std::string> ProgramCandidates(const std::string& program,
                                           const std::vector<std::string>& environment) {
    // A program with a slash is the only candidate and is not searched.
    if (program.find('/') != std::string::npos) return {program};
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& entry : environment) {
        // The PATH of the given environment replaces the default, and the last PATH entry wins
        // when there are several.
        if (entry.rfind("PATH=", 0) == 0) path = entry.substr(5);
    }
    std::vector<std::string> candidates;
    // start may equal path.size(), so the part after the last colon is read; an empty part, as in
    // "a::b" or a trailing colon, adds no candidate.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        if (!folder.empty()) candidates.push_back(folder + "/" + program);
        start = end + 1;
    }
    return candidates;
}

// What the child reports when it cannot enter the working folder.
constexpr int kNoWorkingFolder = -1;

// In the forked child, which has one thread: only async-signal-safe calls. The ids are changed with
// the system calls themselves (the child has no other thread the C library would have to tell).
// Returns only on failure, with the errno to report.
int BecomeAndExecute(const UserAccount& account, const std::vector<char*>& argv,
                     const std::vector<char*>& envp, const std::vector<std::string>& candidates,
                     const std::string& folder, int openFiles) {
    // The signal mask survives both fork and execve, so it is cleared here to keep the program
    // from starting with signals blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored SIGPIPE would stay ignored across execve.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    // Our open files (logs, registry databases, locks) are none of the child's business, and would be
    // the user's to write once the child is the user's.
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
        // Without close_range, each descriptor below the limit is marked close-on-exec. They stay
        // open until execve succeeds, so the failure report can still be written.
        for (int fd = 3; fd < openFiles; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Groups and group id are set while the process is still root; once setresuid drops the user
    // id, they could no longer be changed. Setting all three ids leaves no saved root id.
    if (::syscall(SYS_setgroups, account.groups.size(), account.groups.data()) != 0 ||
        ::syscall(SYS_setresgid, account.gid, account.gid, account.gid) != 0 ||
        ::syscall(SYS_setresuid, account.uid, account.uid, account.uid) != 0)
        return errno;
    if (::chdir(folder.c_str()) != 0) {
        // Only the account's home falls back to "/"; a working folder the caller named that cannot
        // be entered fails the start.
        if (folder != account.home) return kNoWorkingFolder;
        if (::chdir("/") != 0) return errno;
    }
    // Starts as not found. EACCES from any candidate is remembered over later not-found results,
    // and any other error stops at once; with PATH /a:/b, a non-executable /a/prog and no /b/prog,
    // EACCES is reported.
    int failure = ENOENT;
    for (const std::string& candidate : candidates) {
        ::execve(candidate.c_str(), argv.data(), envp.data());
        if (errno == EACCES) {
            failure = EACCES;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return errno;
        }
    }
    return failure;
}

}  // namespace

// Each run of backslashes is held until the next character decides its count: a\"b becomes
// "a\\\"b", which ReadArgument reads back as a\"b. An empty argument becomes "", which reads back
// as an empty argument. ReadProgram knows no escapes, so this is not for the program.
std::string QuoteCommandLineArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself is escaped.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Those before the closing quote are doubled, so that it still closes.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    // An empty line gives no arguments, while a line starting with a blank gives an empty program.
    if (commandLine.empty()) return args;
    std::string program;
    size_t pos = ReadProgram(commandLine, 0, program);
    args.push_back(std::move(program));
    // Trailing blanks add no empty argument.
    while ((pos = SkipBlanks(commandLine, pos)) < commandLine.size()) {
        std::string argument;
        pos = ReadArgument(commandLine, pos, argument);
        args.push_back(std::move(argument));
    }
    return args;
}

Process::Process(pid_t pid, std::vector<std::string> arguments)
    : m_pid(pid), m_arguments(std::move(arguments)) {}

Process::~Process() {
    // A child that ended is already reaped by Poll; otherwise its exit code is lost to this
    // object.
    if (Poll()) return;
    // The child outlives this object, as a started program does; someone must still reap it.
    const pid_t pid = m_pid;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::unique_ptr<Process> Process::Start(const std::string& commandLine, const std::string& workingFolder,
                                        uint32_t* error) {
    return StartArguments(SplitResolvingBlanks(commandLine), workingFolder, error);
}

std::unique_ptr<Process> Process::StartApplication(const std::string& applicationPath,
                                                   const std::string& commandLine,
                                                   const std::string& workingFolder, uint32_t* error) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    // With an empty command line the child sees applicationPath as its argv[0].
    if (args.empty()) args.push_back(applicationPath);
    return Spawn(applicationPath, false, std::move(args), workingFolder, error);
}

std::unique_ptr<Process> Process::StartArguments(std::vector<std::string> args,
                                                 const std::string& workingFolder, uint32_t* error,
                                                 int standardInput) {
    const std::string program = args.empty() ? std::string() : args.front();
    // An empty argument list gives an empty program, which Spawn rejects with
    // ERROR_FILE_NOT_FOUND.
    const bool searchPath = program.find('/') == std::string::npos;
    return Spawn(program, searchPath, std::move(args), workingFolder, error, standardInput);
}

std::unique_ptr<Process> Process::Spawn(const std::string& program, bool searchPath,
                                        std::vector<std::string> args, const std::string& workingFolder,
                                        uint32_t* error, int standardInput) {
    uint32_t ignored = 0;
    // err is the caller's variable or a local one, so later writes need no null check.
    uint32_t& err = error ? *error : ignored;
    err = ERROR_SUCCESS;
    if (program.empty() || args.empty()) {
        err = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // Checked before spawning, so a missing folder reports ERROR_DIRECTORY instead of a spawn
    // error.
    if (!workingFolder.empty() && !IsFolder(workingFolder)) {
        err = ERROR_DIRECTORY;
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // File actions run in order, so standardInput is first copied onto descriptor 0; closing from
    // 3 then closes the original, while the copy stays.
    if (standardInput >= 0) posix_spawn_file_actions_adddup2(&actions, standardInput, STDIN_FILENO);
    // Our open files (logs, registry databases, locks) are none of the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Used together with the SETSIGDEF flag, so a SIGPIPE this process ignores is back to its
    // default action in the child.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    // The pointers into args are used only during the spawn call; args moves into the Process
    // afterwards.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches this process's own PATH, unlike StartArgumentsAs, which searches the
    // given environment.
    const int rc = searchPath
                       ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                       : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        err = SpawnError(rc);
        SetLastError(err);
        return nullptr;
    }
    return std::unique_ptr<Process>(new Process(pid, std::move(args)));
}

std::unique_ptr<Process> Process::StartForUser(const std::string& commandLine,
                                               const std::string& workingFolder, uint32_t* error) {
    return StartArgumentsForUser(SplitResolvingBlanks(commandLine), workingFolder, error);
}

std::unique_ptr<Process> Process::StartArgumentsForUser(std::vector<std::string> arguments,
                                                        const std::string& workingFolder, uint32_t* error) {
    if (const auto user = InvokingUser())
        return StartArgumentsAs(*user, std::move(arguments), DesktopEnvironment(*user), workingFolder, error);
    return StartArguments(std::move(arguments), workingFolder, error);
}

std::unique_ptr<Process> Process::StartArgumentsAs(const UserAccount& account, std::vector<std::string> args,
                                                   const std::vector<std::string>& environment,
                                                   const std::string& workingFolder, uint32_t* error) {
    uint32_t ignored = 0;
    uint32_t& err = error ? *error : ignored;
    err = ERROR_SUCCESS;
    if (args.empty() || args.front().empty()) {
        err = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    if (!workingFolder.empty() && !IsFolder(workingFolder)) {
        err = ERROR_DIRECTORY;
        return nullptr;
    }
    // Everything the child needs is made before the fork: it may not allocate.
    const std::vector<std::string> candidates = ProgramCandidates(args.front(), environment);
    // Copied so that envp can hold the non-const char pointers execve takes.
    std::vector<std::string> variables = environment;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string folder = workingFolder.empty() ? account.home : workingFolder;
    rlimit files{};
    // The limit is capped at 65536 so that the child's fallback loop stays bounded.
    const int openFiles = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                              ? static_cast<int>(files.rlim_cur)
                              : 65536;
    // The child reports a failure before its program runs through this pipe; a successful start
    // closes it.
    int report[2];
    // Both ends are close-on-exec: a successful execve closes the child's write end, so the read
    // below gets end of file. The parent closes its own write end before reading, or the read
    // would never end.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        err = ErrorFromErrno(errno);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        const int failure = BecomeAndExecute(account, argv, envp, candidates, folder, openFiles);
        (void)!::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        err = ErrorFromErrno(errno);
        ::close(report[0]);
        return nullptr;
    }
    int failure = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A whole int means the child failed before its program ran; the child has exited with 127 and
    // is reaped here.
    if (got == sizeof failure) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // For example, EACCES becomes ERROR_ACCESS_DENIED and the child's -1 becomes
        // ERROR_DIRECTORY.
        err = failure == kNoWorkingFolder ? ERROR_DIRECTORY : SpawnError(failure);
        SetLastError(err);
        return nullptr;
    }
    return std::unique_ptr<Process>(new Process(pid, std::move(args)));
}

bool Process::Poll() {
    if (m_ended) return true;
    int status = 0;
    pid_t rc;
    while ((rc = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means the child is still running.
    if (rc == 0) return false;
    m_ended = true;
    if (rc < 0) {
        m_exitCode = ERROR_INVALID_HANDLE;  // reaped elsewhere: the code is lost
    } else if (WIFEXITED(status)) {
        m_exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
    } else {
        // For example, SIGKILL (9) gives 137.
        m_exitCode = 128u + static_cast<uint32_t>(WTERMSIG(status));
    }
    return true;
}

uint32_t Process::ExitCode() {
    return Poll() ? m_exitCode : STILL_ACTIVE;
}

bool Process::Wait(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // The pause doubles 1, 2, 4, 8, 16 and then 32 ms, where it stays. Wait(0) polls once, and a
    // negative timeout never hits the deadline check.
    auto pause = std::chrono::milliseconds(1);
    while (!Poll()) {
        if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
    return true;
}

}  // namespace zavro::platform
