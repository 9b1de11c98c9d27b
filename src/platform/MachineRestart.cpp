/*
 * Runs the system's reboot command as a child process and waits for its verdict, reporting failure
 * as a system error code.
 */
#include "platform/MachineRestart.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestSwitches.h"

extern char** environ;

namespace zavro::platform {
namespace {

uint32_t Fail(uint32_t code) {
    SetLastError(code);
    return code;
}

}  // namespace

uint32_t RestartMachine() {
    const std::optional<std::string> override = TestSwitch("ZAVRO_REBOOT");
    std::vector<const char*> argv;
    if (override) {
        argv = {"/bin/sh", "-c", override->c_str(), nullptr};
    } else {
        argv = {"systemctl", "reboot", nullptr};
    }
    pid_t pid = 0;
    // posix_spawnp searches PATH for "systemctl"; the child gets this process's environment.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()), environ);
    if (rc != 0) return Fail(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    int status = 0;
    // A wait cut short by a signal is retried.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Fail(ERROR_INVALID_HANDLE);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ERROR_SUCCESS;
    // A non-zero exit and death by a signal both read as access denied.
    return Fail(ERROR_ACCESS_DENIED);
}

}  // namespace zavro::platform
