#pragma once
// Child processes started from a command line, as the system's process creation does it: the
// command line is split with the Windows rules into the program and its arguments, the program
// starts in the given working folder, and its exit code reads 259 (STILL_ACTIVE) while it runs.
// The child inherits none of our descriptors beyond standard input, output and error, and is
// reaped when it ends, also when nobody waits for it.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InvokingUser.h"

namespace zavro::platform {

// Splits a command line into arguments with the Windows rules: blanks and tabs separate
// arguments; double quotes group, and a doubled quote inside quotes is a literal quote; 2n
// backslashes before a quote give n backslashes and the quote groups, 2n+1 give n backslashes
// and a literal quote; other backslashes are literal. The first argument, the program, ends at
// the next blank (or, when it starts with a quote, at the next quote) and knows no escapes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The argument in double quotes, written so that SplitCommandLine gives it back as it is (an
// argument after the program): quotes and the backslashes before them escaped, and the
// backslashes at the end doubled.
std::string QuoteCommandLineArgument(const std::string& argument);

class Process {
public:
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the command line in workingFolder (empty: the current folder). The program is the
    // first argument; a program name without "/" is searched in PATH. An unquoted program path
    // with blanks is resolved as the system does: the shortest prefix ending before a blank that
    // names an executable file is the program, the rest are its arguments. Null on failure, with
    // the system error in *error (ERROR_FILE_NOT_FOUND, ERROR_DIRECTORY, ERROR_ACCESS_DENIED, ...).
    static std::unique_ptr<Process> Start(const std::string& commandLine, const std::string& workingFolder,
                                          uint32_t* error);

    // Starts the program at applicationPath with the arguments of commandLine, as the system does
    // when it is given both: the command line is split as it stands (its first word is the
    // program's name as the child sees it) and is not searched for the program.
    static std::unique_ptr<Process> StartApplication(const std::string& applicationPath,
                                                     const std::string& commandLine,
                                                     const std::string& workingFolder, uint32_t* error);

    // Starts a program with arguments already split (argv[0] the program, searched in PATH when it
    // has no "/"); otherwise as Start. A standardInput descriptor (not -1) becomes the child's
    // standard input in place of ours.
    static std::unique_ptr<Process> StartArguments(std::vector<std::string> arguments,
                                                   const std::string& workingFolder, uint32_t* error,
                                                   int standardInput = -1);

    // Start and StartArguments for a program meant for the user at the desktop (the product's
    // window, the browser, a program to run once at logon): a root process working for the user who
    // started it runs the program as that user, with that user's desktop environment
    // (DesktopEnvironment); any other process starts it as Start does.
    static std::unique_ptr<Process> StartForUser(const std::string& commandLine,
                                                 const std::string& workingFolder, uint32_t* error);
    static std::unique_ptr<Process> StartArgumentsForUser(std::vector<std::string> arguments,
                                                          const std::string& workingFolder, uint32_t* error);

    // Starts a program with arguments already split as the account (its user, group and groups),
    // with exactly the environment given ("NAME=value"; a program name without "/" is searched in
    // its PATH), in workingFolder or else the account's home. Needs root.
    static std::unique_ptr<Process> StartArgumentsAs(const UserAccount& account,
                                                     std::vector<std::string> arguments,
                                                     const std::vector<std::string>& environment,
                                                     const std::string& workingFolder, uint32_t* error);

    // The exit code; STILL_ACTIVE (259) while the process runs. A process ended by a signal
    // reports 128 + the signal number, as shells do.
    uint32_t ExitCode();
    // Waits up to timeoutMs (negative: without limit) for the end; true when it has ended.
    bool Wait(int timeoutMs);
    pid_t id() const { return m_pid; }

    // The arguments the program was started with (argv[0] as the program sees it).
    const std::vector<std::string>& arguments() const { return m_arguments; }

private:
    Process(pid_t pid, std::vector<std::string> arguments);
    static std::unique_ptr<Process> Spawn(const std::string& program, bool searchPath,
                                          std::vector<std::string> arguments,
                                          const std::string& workingFolder, uint32_t* error,
                                          int standardInput = -1);
    // Collects the end without blocking; true once the process has ended.
    bool Poll();

    pid_t m_pid;
    std::vector<std::string> m_arguments;
    bool m_ended = false;
    uint32_t m_exitCode = 0;
};

}  // namespace zavro::platform
