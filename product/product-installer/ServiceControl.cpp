/*
 * Stops, starts and removes the product's service in one of two ways. It uses systemctl, or, in a
 * sandbox without the ZAVRO_SYSTEMCTL switch, a detached process tracked by a pid file. systemctl
 * runs as a child and is judged by its exit status alone. The detached service is double-forked
 * from the install folder and its pid recorded. Its start counts only once it owns its D-Bus name
 * on the sandbox bus within 20 seconds. Stopping sends SIGTERM and then SIGKILL after 10 seconds.
 */
#include "ServiceControl.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/TestSwitches.h"

// Passed to posix_spawnp so systemctl inherits the installer's environment.
extern char** environ;

namespace zavro::product {

namespace fs = std::filesystem;

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;

// Running and not a zombie: a detached service is reaped by whoever adopted it, maybe late.
bool ProcessAlive(pid_t pid) {
    // Signal 0 only tests that the pid exists and may be signalled. The state letter comes two
    // characters after the last ")" of /proc/pid/stat, because the command name in parentheses may
    // itself contain ")". For example, "123 (tqamd) Z ..." is a zombie. An unreadable or short
    // line counts as alive.
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// The pid of the service recorded in the pid file, when that process still runs our program.
pid_t RecordedServicePid(const ProductLayout& layout) {
    // A pid is returned only when its /proc/pid/exe lies below the install folder, so a reused pid
    // of another program is not signalled by StopDetached.
    std::ifstream in(layout.servicePidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) return -1;
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    // A deleted program (replaced by an upgrade) shows as "path (deleted)".
    if (ec || exe.rfind(layout.installDir + "/", 0) != 0) return -1;
    return ProcessAlive(static_cast<pid_t>(pid)) ? static_cast<pid_t>(pid) : -1;
}

}  // namespace

ServiceControl::ServiceControl(const ProductLayout& layout, Logger log)
    : m_layout(layout), m_log(std::move(log)) {}

// Always systemd outside a sandbox; inside one only when ZAVRO_SYSTEMCTL names the program to run.
bool ServiceControl::UsesSystemd() const {
    return !InSandbox() || platform::TestSwitch("ZAVRO_SYSTEMCTL").has_value();
}

bool ServiceControl::RunSystemctl(const std::vector<std::string>& args, std::string& error) {
    // posix_spawnp searches PATH when the program has no slash.
    std::string program = platform::TestSwitch("ZAVRO_SYSTEMCTL").value_or("systemctl");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // raw points into argv's strings, so argv must stay alive until the spawn.
    for (auto& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    std::string line;
    for (const auto& arg : argv) line += (line.empty() ? "" : " ") + arg;
    m_log("Running: " + line);
    pid_t pid = -1;
    if (const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, raw.data(), environ);
        rc != 0) {
        error = "cannot run " + program + ": " + std::strerror(rc);
        return false;
    }
    int status = 0;
    // Waits for the child to end, retrying only when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal shows as status -1 in the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error =
            line + " failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    return true;
}

bool ServiceControl::Stop() {
    if (UsesSystemd()) {
        std::string error;
        // "is-active" answers 0 only for a running unit; a missing unit is simply not running.
        if (!RunSystemctl({"is-active", "--quiet", kServiceUnitName}, error)) return false;
        // A failed stop is only logged and still returns true; false here only means the unit was
        // not running.
        if (!RunSystemctl({"stop", kServiceUnitName}, error)) m_log(error);
        return true;
    }
    // False when no recorded service process runs.
    return StopDetached();
}

bool ServiceControl::Remove(std::string& error) {
    // In a sandbox the detached service is stopped and removal always reports success.
    if (!UsesSystemd()) {
        StopDetached();
        return true;
    }
    std::string ignored;
    // Nothing to disable when the unit is neither enabled nor active, which includes a unit that
    // isn't installed.
    if (!RunSystemctl({"is-enabled", "--quiet", kServiceUnitName}, ignored) &&
        !RunSystemctl({"is-active", "--quiet", kServiceUnitName}, ignored)) {
        return true;
    }
    return RunSystemctl({"disable", "--now", kServiceUnitName}, error);
}

void ServiceControl::ForgetUnit() {
    std::string ignored;
    // Makes systemd reread its units; any failure is ignored.
    if (UsesSystemd()) RunSystemctl({"daemon-reload"}, ignored);
}

bool ServiceControl::StopDetached() {
    const pid_t pid = RecordedServicePid(m_layout);
    if (pid <= 0) return false;
    m_log("Stopping the service (pid " + std::to_string(pid) + ").");
    ::kill(pid, SIGTERM);
    // Polls every 50 ms for up to 10 seconds before SIGKILL.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    while (ProcessAlive(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ProcessAlive(pid)) {
        m_log("The service did not stop in time; killing it.");
        ::kill(pid, SIGKILL);
    }
    std::error_code ec;
    // The pid file goes even when SIGKILL was sent without waiting for the end.
    fs::remove(m_layout.servicePidFile, ec);
    return true;
}

bool ServiceControl::Start(const std::string& program, bool& started, std::string& error) {
    started = false;
    if (UsesSystemd()) {
        // daemon-reload first, so systemd reads the freshly written unit before enabling and
        // starting it.
        if (!RunSystemctl({"daemon-reload"}, error) ||
            !RunSystemctl({"enable", "--now", kServiceUnitName}, error)) {
            return false;
        }
        started = true;
        return true;
    }
    const std::string bus = platform::ServiceBusAddress();
    // Without a bus address the start is skipped, yet it returns true with started still false.
    if (bus.empty()) {
        m_log("No service bus in this sandbox (ZAVRO_SERVICE_BUS is not set); the service is not started.");
        return true;
    }
    if (!StartDetached(program, bus, error)) return false;
    started = true;
    return true;
}

bool ServiceControl::StartDetached(const std::string& program, const std::string& busAddress,
                                   std::string& error) {
    const std::string path = m_layout.installDir + "/" + program;
    int pidPipe[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd service.
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) {
        error = std::string("cannot start the service: ") + std::strerror(errno);
        return false;
    }
    const std::string output = m_layout.serviceOutput;
    std::error_code ec;
    fs::create_directories(fs::path(output).parent_path(), ec);
    if (ec) {
        error = "cannot create the folder of " + output + ": " + ec.message();
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start the service: ") + std::strerror(errno);
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return false;
    }
    if (child == 0) {
        // A new session, then a second fork: the service is nobody's child and survives the
        // installer and its caller.
        ::setsid();
        const pid_t service = ::fork();
        if (service == 0) {
            // Standard input comes from /dev/null, and output and errors are appended to the
            // output file. A stream whose open fails stays as inherited.
            const int null = ::open("/dev/null", O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (null >= 0) ::dup2(null, 0);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            // Exit code 127 on a chdir or exec failure; the parent then sees the process end
            // during the bus wait.
            if (::chdir(m_layout.installDir.c_str()) != 0) _exit(127);
            ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The intermediate child sends the grandchild's pid, or the failed fork's negative result,
        // and exits at once, so the service is adopted away from the installer.
        const long value = service;
        (void)!::write(pidPipe[1], &value, sizeof value);
        _exit(service > 0 ? 0 : 1);
    }
    ::close(pidPipe[1]);
    long servicePid = -1;
    // One read of a long. An intermediate child that died before writing leaves got at 0, and the
    // start fails.
    const ssize_t got = ::read(pidPipe[0], &servicePid, sizeof servicePid);
    ::close(pidPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != sizeof servicePid || servicePid <= 0) {
        error = "cannot start the service " + path;
        return false;
    }
    const pid_t pid = static_cast<pid_t>(servicePid);
    {
        // Written before the bus wait and removed again if that wait fails.
        std::ofstream pidFile(m_layout.servicePidFile, std::ios::trunc);
        pidFile << pid << "\n";
    }
    m_log("Started the service " + path + " (pid " + std::to_string(pid) + "); waiting for it on the bus.");
    // The wait gives up early as soon as the process is no longer alive.
    if (!WaitForBusName(busAddress, kServiceBusName, kStartTimeoutMs, [pid] { return ProcessAlive(pid); })) {
        const bool alive = ProcessAlive(pid);
        if (alive) ::kill(pid, SIGKILL);
        fs::remove(m_layout.servicePidFile, ec);
        error = alive ? "the service did not register " + std::string(kServiceBusName) + " on its bus in time"
                      : "the service ended right after its start (its output: " + output + ")";
        return false;
    }
    m_log("The service owns " + std::string(kServiceBusName) + ".");
    return true;
}

bool WaitForBusName(const std::string& address, const std::string& name, int timeoutMs,
                    const std::function<bool()>& alive) {
    // A fixed connection name. The inner block ends the QDBusConnection object's life before
    // disconnectFromBus closes the named connection.
    const QString connectionName = QStringLiteral("zavro-product-installer");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool found = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), connectionName);
        // Polls every 100 ms. A bus that isn't connected just keeps it polling until the deadline
        // or the process's end, and a failed reply reads as not registered.
        while (!found && std::chrono::steady_clock::now() < deadline && alive()) {
            if (bus.isConnected() && bus.interface()) {
                found = bus.interface()->isServiceRegistered(QString::fromStdString(name)).value();
            }
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return found;
}

}  // namespace zavro::product
