#pragma once
// Administrator rights: a process is elevated when it runs with effective user id 0, and an
// elevated copy of a program is started through pkexec, or, inside a test sandbox, through the
// command named by ZAVRO_ELEVATE (tests record what it was given there).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace zavro::platform {

// True when the process runs as root. Inside a test sandbox ZAVRO_EUID, when set to a number,
// stands for the effective user id (tests of both cases run under one real user).
bool IsProcessElevated();

// The argv that starts program elevated with the arguments, each passed on as it is:
// "pkexec /usr/bin/zavro-setup arguments..." for the installed program (under the build's install
// prefix) outside a sandbox (its polkit action keeps the display), else "pkexec env DISPLAY=...
// XAUTHORITY=... ZAVRO_ROOT=... program arguments..." (only the display variables that are set, so the
// elevated copy can show its window, and the sandbox by its real path), or, with the test switch
// ZAVRO_ELEVATE,
// "/bin/sh -c '<ZAVRO_ELEVATE> "$@"' sh program arguments...". Empty when ZAVRO_ROOT names a
// sandbox a root process must not work in (why then says so): the copy would take it over.
std::vector<std::string> ElevationCommand(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          std::string* why = nullptr);

// Starts the elevation helper (pkexec or the test command) for program. input, when not empty,
// is what the elevated copy reads on its standard input, so that a secret never shows on a
// command line. Null on failure, with a system error code in *error (ERROR_FILE_NOT_FOUND when
// no elevation helper exists, ERROR_ACCESS_DENIED when the sandbox cannot go along, why saying
// so).
std::unique_ptr<Process> LaunchElevated(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& input, uint32_t* error,
                                        std::string* why = nullptr);

// What the elevation helper's exit status says about the elevation: ERROR_CANCELLED for 126 (the
// user dismissed the password dialog, or was refused), ERROR_NOT_AUTHENTICATED for 127 (nobody
// could be asked: no authentication agent runs, or the program was not found), else ERROR_SUCCESS,
// as any other status is the elevated program's own.
uint32_t ElevationHelperError(uint32_t exitCode);

// Starts program elevated as LaunchElevated does and returns once it runs: ERROR_SUCCESS, or
// ERROR_CANCELLED when the user refused the authentication, ERROR_NOT_AUTHENTICATED when it could
// not take place, ERROR_ACCESS_DENIED when it failed otherwise, ERROR_FILE_NOT_FOUND when no
// elevation helper exists. A ZAVRO_ELEVATE command must start the program and exit 0, or exit
// 126 (refused), 127 (no authentication) or another code (failed).
uint32_t StartElevated(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input = {}, std::string* why = nullptr);

}  // namespace zavro::platform
