#pragma once
// Administrator rights: a process is elevated when it runs with effective user id 0, and an
// elevated copy of a program is started through pkexec, or through the command named by
// ZAVRO_ELEVATE (tests record what it was given there).

#include <cstdint>
#include <string>
#include <vector>

namespace zavro::platform {

// True when the process runs as root. ZAVRO_EUID, when set to a number, stands for the effective
// user id (tests of both cases run under one real user).
bool IsProcessElevated();

// The argv that starts program elevated with the arguments: "pkexec /usr/bin/zavro-setup arguments..."
// for the installed program outside a sandbox (its polkit action keeps the display), else "pkexec env
// DISPLAY=... XAUTHORITY=... ZAVRO_ROOT=... program arguments..." (only the variables that are set, so the
// elevated copy can show its window and uses the same sandbox), or, with ZAVRO_ELEVATE set,
// "/bin/sh -c '<ZAVRO_ELEVATE> "$@"' sh program arguments...".
std::vector<std::string> ElevationCommand(const std::string& program,
                                          const std::vector<std::string>& arguments);

// Starts program elevated and returns once it runs: ERROR_SUCCESS, or ERROR_CANCELLED when the
// user refused the authentication, ERROR_ACCESS_DENIED when it failed, ERROR_FILE_NOT_FOUND when no
// elevation helper exists. A ZAVRO_ELEVATE command must start the program and exit 0, or exit
// 126 (refused) or another code (failed).
uint32_t StartElevated(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zavro::platform
