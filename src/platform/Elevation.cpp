#include "platform/Elevation.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Process.h"

namespace zavro::platform {

namespace {

constexpr uint32_t kPkexecNotAuthorized = 126;  // the user dismissed the dialog or was not authorised
constexpr uint32_t kPkexecNoAuthentication = 127;

// What the elevated copy needs to reach the user's display and the user's own folders, and our
// sandbox; pkexec clears the rest. (The user's home it finds through PKEXEC_UID.)
constexpr const char* kCarriedVariables[] = {"DISPLAY",         "XAUTHORITY",    "WAYLAND_DISPLAY",
                                             "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                             "ZAVRO_ROOT"};

// The installed program that our polkit action (com.ostrel.zavro.setup) names: pkexec keeps the
// display for it by itself. Any other copy goes through "env" to carry what it needs.
constexpr const char* kPolkitProgramPath = "/usr/bin/zavro-setup";

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

uint32_t RefusalError(uint32_t exitCode) {
    if (exitCode == kPkexecNotAuthorized) return ERROR_CANCELLED;
    if (exitCode == kPkexecNoAuthentication) return ERROR_ACCESS_DENIED;
    return ERROR_ACCESS_DENIED;
}

}  // namespace

bool IsProcessElevated() {
    if (const char* fake = std::getenv("ZAVRO_EUID"); fake && *fake) {
        char* end = nullptr;
        const long uid = std::strtol(fake, &end, 10);
        if (end && *end == '\0') return uid == 0;
    }
    return ::geteuid() == 0;
}

std::vector<std::string> ElevationCommand(const std::string& program,
                                          const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    if (const char* command = std::getenv("ZAVRO_ELEVATE"); command && *command) {
        argv = {"/bin/sh", "-c", std::string(command) + " \"$@\"", "sh", program};
    } else if (program == kPolkitProgramPath && !std::getenv("ZAVRO_ROOT")) {
        argv = {"pkexec", program};
    } else {
        argv = {"pkexec", "env"};
        for (const char* name : kCarriedVariables) {
            if (const char* value = std::getenv(name); value && *value)
                argv.push_back(std::string(name) + "=" + value);
        }
        argv.push_back(program);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

uint32_t StartElevated(const std::string& program, const std::vector<std::string>& arguments) {
    const bool recorded = std::getenv("ZAVRO_ELEVATE") && *std::getenv("ZAVRO_ELEVATE");
    uint32_t error = 0;
    auto helper = Process::StartArguments(ElevationCommand(program, arguments), std::string(), &error);
    if (!helper) {
        SetLastError(error);
        return error;
    }
    if (recorded) {
        helper->Wait(-1);
        const uint32_t code = helper->ExitCode();
        if (code == 0) return ERROR_SUCCESS;
        SetLastError(RefusalError(code));
        return RefusalError(code);
    }
    // pkexec asks for the password and then becomes the program: the copy runs as soon as the
    // process no longer is pkexec; pkexec ending first means the elevation did not happen.
    while (!helper->Wait(50)) {
        const std::string name = ProcessName(helper->id());
        if (!name.empty() && name != "pkexec") return ERROR_SUCCESS;
    }
    const uint32_t code = helper->ExitCode();
    if (code == 0) return ERROR_SUCCESS;  // the copy ran and ended before we looked
    SetLastError(RefusalError(code));
    return RefusalError(code);
}

}  // namespace zavro::platform
