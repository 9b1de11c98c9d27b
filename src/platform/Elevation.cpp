#include "platform/Elevation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/TestSwitches.h"

namespace zavro::platform {

namespace {

constexpr uint32_t kPkexecNotAuthorized = 126;  // the user dismissed the dialog or was not authorised
constexpr uint32_t kPkexecNoAuthentication = 127;

// What the elevated copy needs to reach the user's display; pkexec clears the rest. The user's
// own folders it finds through PKEXEC_UID, never through variables the user could point anywhere.
constexpr const char* kDisplayVariables[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

// The installed program that our polkit action (com.ostrel.zavro.setup) names, from the build's
// install folders: pkexec keeps the display for it by itself. Any other copy goes through "env" to
// carry what it needs.
constexpr const char* kPolkitProgramPath = ZAVRO_INSTALLED_SETUP_PROGRAM;

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The sandbox as a root process may be given it: only when root owns it and every folder and link
// on the way, and then by its real path, which nobody can turn elsewhere later.
std::optional<std::string> SandboxForRoot(std::string* why) {
    const std::string root = SandboxRoot();
    if (SandboxFitForRoot()) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
        if (real) return std::string(real.get());
    }
    if (why)
        *why = "The sandbox folder " + root +
               " cannot be used with administrator rights: it and every folder above it must belong to root "
               "and be writable by no one else.";
    return std::nullopt;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A pipe that already holds input and is closed for writing: the child reads it to its end
// whenever it likes, and this process never waits for it. False when input does not fit.
bool FilledPipe(const std::string& input, Descriptor& readEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.Reset(ends[0]);
    Descriptor writeEnd(ends[1]);
    // Non-blocking: a pipe that cannot take it all now never will, as nobody reads it yet.
    if (::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) return false;
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(writeEnd.get(), input.data() + written, input.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint32_t ElevationHelperError(uint32_t exitCode) {
    if (exitCode == kPkexecNotAuthorized) return ERROR_CANCELLED;
    if (exitCode == kPkexecNoAuthentication) return ERROR_NOT_AUTHENTICATED;
    return ERROR_SUCCESS;
}

bool IsProcessElevated() {
    if (const auto fake = TestSwitch("ZAVRO_EUID")) {
        char* end = nullptr;
        const long uid = std::strtol(fake->c_str(), &end, 10);
        if (end && *end == '\0') return uid == 0;
    }
    return ::geteuid() == 0;
}

std::vector<std::string> ElevationCommand(const std::string& program,
                                          const std::vector<std::string>& arguments, std::string* why) {
    std::vector<std::string> argv;
    const bool inSandbox = !SandboxRoot().empty();
    if (const auto command = TestSwitch("ZAVRO_ELEVATE")) {
        argv = {"/bin/sh", "-c", *command + " \"$@\"", "sh", program};
    } else if (program == kPolkitProgramPath && !inSandbox) {
        argv = {"pkexec", program};
    } else {
        argv = {"pkexec", "env"};
        for (const char* name : kDisplayVariables) {
            if (const char* value = std::getenv(name); value && *value)
                argv.push_back(std::string(name) + "=" + value);
        }
        if (inSandbox) {
            const std::optional<std::string> sandbox = SandboxForRoot(why);
            if (!sandbox) return {};
            argv.push_back("ZAVRO_ROOT=" + *sandbox);
        }
        argv.push_back(program);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::unique_ptr<Process> LaunchElevated(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& input, uint32_t* error, std::string* why) {
    uint32_t ignored = 0;
    uint32_t& err = error ? *error : ignored;
    std::vector<std::string> command = ElevationCommand(program, arguments, why);
    if (command.empty()) {
        err = ERROR_ACCESS_DENIED;
        SetLastError(err);
        return nullptr;
    }
    Descriptor standardInput;
    if (!input.empty() && !FilledPipe(input, standardInput)) {
        err = ERROR_INSUFFICIENT_BUFFER;
        SetLastError(err);
        return nullptr;
    }
    return Process::StartArguments(std::move(command), std::string(), &err, standardInput.get());
}

uint32_t StartElevated(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input, std::string* why) {
    const bool recorded = TestSwitch("ZAVRO_ELEVATE").has_value();
    uint32_t error = 0;
    auto helper = LaunchElevated(program, arguments, input, &error, why);
    if (!helper) {
        SetLastError(error);
        return error;
    }
    uint32_t result = ERROR_SUCCESS;
    if (recorded) {
        helper->Wait(-1);
        const uint32_t code = helper->ExitCode();
        result = code == 0 ? ERROR_SUCCESS : ElevationHelperError(code);
        if (code != 0 && result == ERROR_SUCCESS) result = ERROR_ACCESS_DENIED;
    } else {
        // pkexec asks for the password and then becomes the program: the copy runs as soon as the
        // process no longer is pkexec; pkexec ending first with one of its own statuses means the
        // elevation did not happen (any other status is the copy's, which ran before we looked).
        while (!helper->Wait(50)) {
            const std::string name = ProcessName(helper->id());
            if (!name.empty() && name != "pkexec") return ERROR_SUCCESS;
        }
        result = ElevationHelperError(helper->ExitCode());
    }
    if (result != ERROR_SUCCESS) SetLastError(result);
    return result;
}

}  // namespace zavro::platform
