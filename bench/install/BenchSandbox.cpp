/*
 * Supplies the install benchmark's shared machinery. RunTimed spawns a program as the leader of
 * its own process group with its output captured to files. A watchdog thread kills that group past
 * the time limit, and the signal handler can kill the same group through g_child on Ctrl-C or
 * SIGTERM. MakePackages builds the published folder from the build's catalog and repacks the
 * product with a pseudo-random data file. RoundMachine checks that this file arrived intact and,
 * in Clean, uninstalls the product and ends its service if it survived.
 */
#include "BenchSandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "support/BuildPaths.h"
#include "support/TempFolder.h"

extern char** environ;

namespace zavro::bench {

namespace fs = std::filesystem;

namespace {

// The child RunTimed waits for, and whether the benchmark was asked to stop.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_interrupted = 0;

// Each child leads a process group of its own, so that what it started (the product installer
// under the setup program) ends with it.
void OnInterrupt(int) {
    g_interrupted = 1;
    // kill with a negative pid signals the whole group the child leads, so its descendants end
    // too; g_child is nonzero only while RunTimed is waiting.
    if (g_child > 0) ::kill(-static_cast<pid_t>(g_child), SIGKILL);
}

}  // namespace

void StopOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // SA_RESTART lets the waitpid in RunTimed resume after the handler instead of failing with
    // EINTR, so the killed child is still reaped.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return g_interrupted != 0;
}

Timed RunTimed(const std::vector<std::string>& argv, std::chrono::seconds limit) {
    Timed timed;
    test::TempFolder folder("zavro-bench-run");
    const std::string out = folder.path() + "/stdout", err = folder.path() + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin reads /dev/null, so a child asking for input sees end of file; stdout and stderr go to
    // files in a temporary folder and are read back once the child ends.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    // The pointers borrow argv's strings, which stay alive through the spawn.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With POSIX_SPAWN_SETPGROUP and group 0, the child's own pid becomes its group id, which
    // kill(-pid) in the watchdog and in OnInterrupt rely on.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    // posix_spawn does not search PATH, so argv[0] must be a path to the program; it returns an
    // error number rather than setting errno.
    const int failed = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        // exitCode stays -1 in this case.
        timed.err = "cannot start " + argv[0];
        return timed;
    }
    // Set only after a successful spawn, so the signal handler always has a real group to end.
    g_child = pid;
    // A child that overruns the limit is ended, so a hanging program fails the round instead of
    // stopping the benchmark.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false, killed = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        // wait_for with a predicate returns false only when the limit passes with done still
        // false, meaning the child has not been reaped yet.
        if (!ended.wait_for(guard, limit, [&] { return done; })) {
            killed = true;
            ::kill(-pid, SIGKILL);
        }
    });
    int status = 0;
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    g_child = 0;
    // seconds is taken as soon as waitpid returns, so stopping and joining the watchdog falls
    // outside the measurement.
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        // done is set under the lock the watchdog waits with, so the notification cannot slip in
        // between its check and its wait.
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    // A death by signal maps to 128 plus the signal number, so the watchdog's SIGKILL gives 137; a
    // failed wait gives -1.
    timed.exitCode = !reaped ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    timed.out = test::ReadFile(out);
    timed.err = test::ReadFile(err);
    // The note on err lets callers tell a timeout apart from an ordinary failure.
    if (killed) timed.err += "\n(ended after " + std::to_string(limit.count()) + " s)";
    return timed;
}

double Total(const StepTimes& steps) {
    double total = 0;
    for (const StepTime& step : steps) total += step.seconds;
    return total;
}

void AddTo(StepTimes& steps, const std::string& name, double seconds) {
    // The linear search keeps steps in the order they first appeared; adding download 1.5 and then
    // download 2.0 leaves one entry of 3.5.
    for (StepTime& step : steps) {
        if (step.name == name) {
            step.seconds += seconds;
            return;
        }
    }
    steps.push_back({name, seconds});
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// The file name packages.ini gives the package of that name ("Software", "ThreatDef").
std::string CatalogFile(const std::string& catalog, const std::string& package) {
    // Matches a [name] header, then any text without '[' up to a line reading package = X, so that
    // line must lie within the header's own section. For example, [defs-100.tqd] followed by
    // package = ThreatDef yields defs-100.tqd. package goes into the pattern unchanged, and no
    // match gives an empty string.
    const std::regex section(R"(\[([^\]]+)\][^\[]*?\n\s*package\s*=\s*)" + package + R"(\s*\n)");
    std::smatch match;
    return std::regex_search(catalog, match, section) ? match[1].str() : std::string();
}

pid_t ServicePid(const std::string& root) {
    std::ifstream in(root + "/run/tqamd.pid");
    long pid = 0;
    // A missing or unreadable pid file, or a value not above zero, gives -1.
    return (in >> pid) && pid > 0 ? static_cast<pid_t>(pid) : -1;
}

// Alive and not a zombie waiting for its parent.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // /proc/<pid>/stat begins with the pid, the name in parentheses and then the state letter, two
    // characters past the last ')'. The search runs from the end because the name itself may
    // contain ')'. A vanished process gives empty text and so false.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool WaitGone(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 20 ms and returns false once the limit has passed with the process still alive.
    while (Alive(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The product's uninstaller wherever the installation put it below the sandbox's /opt.
std::string FindUninstaller(const std::string& root) {
    std::error_code error;
    // The error_code forms stop the walk quietly at the first error, such as a missing /opt,
    // instead of throwing; the first match found is returned.
    for (fs::recursive_directory_iterator it(root + "/opt", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == "ZAVROUninstall") return it->path().string();
    }
    return {};
}

}  // namespace

bool MakePackages(const std::string& folder, const std::string& work, size_t payloadBytes,
                  std::string& error) {
    const std::string build = test::BuildDir();
    const std::string catalogPath = build + "/packages/packages.ini";
    const std::string catalog = test::ReadFile(catalogPath);
    const std::string product = CatalogFile(catalog, "Software");
    const std::string definitions = CatalogFile(catalog, "ThreatDef");
    if (product.empty() || definitions.empty()) {
        error = catalogPath + " names no Software and ThreatDef package; build the target zavro-packages";
        return false;
    }
    fs::create_directories(folder);
    const std::string payload = work + "/payload";
    std::error_code failed;
    // The payload is cleared first so nothing from an earlier run gets packed. Each call given
    // failed overwrites it, so the check below reflects the copy alone.
    fs::remove_all(payload, failed);
    fs::create_directories(work, failed);
    fs::copy(build + "/product-package/payload", payload, fs::copy_options::recursive, failed);
    if (failed) {
        error = "cannot copy " + build + "/product-package/payload: " + failed.message();
        return false;
    }
    // The data file sits under the payload's files folder at the path kDataFile names.
    const fs::path data = fs::path(payload) / "files" / kDataFile;
    fs::create_directories(data.parent_path(), failed);
    if (!zavro::test::WriteRandomFile(data.string(), payloadBytes)) {
        error = "cannot write the payload's data file";
        return false;
    }
    // Repacks the build's product installer with this payload under the catalog's own file name,
    // so the unchanged packages.ini still describes it.
    const Timed packed = RunTimed({test::BuildProgram("product-pack"), "--program",
                                   build + "/product-package/product-installer", "--payload", payload,
                                   "--output", folder + "/" + product});
    if (packed.exitCode != 0) {
        error = "product-pack failed: " + packed.err;
        return false;
    }
    fs::remove_all(payload, failed);
    fs::copy_file(build + "/packages/" + definitions, folder + "/" + definitions,
                  fs::copy_options::overwrite_existing, failed);
    // failed here reflects copy_file alone, since that call resets or sets it.
    if (failed || !test::WriteFile(folder + "/packages.ini", catalog)) {
        error = "cannot copy the definitions package and catalog into " + folder;
        return false;
    }
    return true;
}

bool RoundMachine::HasInstalledData(size_t bytes, std::string& error) const {
    const std::string uninstaller = FindUninstaller(root());
    // The data file is looked up relative to the folder holding the uninstaller.
    const fs::path data = fs::path(uninstaller).parent_path() / kDataFile;
    std::error_code failed;
    const uintmax_t size = uninstaller.empty() ? 0 : fs::file_size(data, failed);
    // The size must match exactly; a missing uninstaller, a missing file or a short file all fail
    // with the same message.
    if (uninstaller.empty() || failed || size != bytes) {
        error = "the installation did not leave the package's " + std::to_string(bytes) + "-byte data file " +
                (uninstaller.empty() ? std::string(kDataFile) : data.string());
        return false;
    }
    return true;
}

RoundMachine::~RoundMachine() {
    std::string ignored;
    // Cleaning on destruction removes the product even after an early failure; m_cleaned turns
    // this into a no-op after an explicit Clean.
    Clean(ignored);
}

bool RoundMachine::Start(std::string& error) {
    // The bus lives under the sandbox's scratch folder, and its address is put into the sandbox's
    // environment as ZAVRO_SERVICE_BUS.
    if (!m_bus.Start(m_sandbox.scratch() + "/bus", error)) return false;
    m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
    return true;
}

bool RoundMachine::Clean(std::string& error) {
    if (m_cleaned) return true;
    // Set before any step, so a Clean that fails is not repeated by the destructor.
    m_cleaned = true;
    bool ok = true;
    // The service pid is read before the uninstaller runs, so the service can still be checked
    // afterwards.
    const pid_t service = ServicePid(root());
    if (const std::string uninstaller = FindUninstaller(root()); !uninstaller.empty()) {
        const Timed removed = RunTimed({uninstaller, "--uninstall", "--purge"});
        // Only a nonzero exit of the uninstaller counts as an error; finding no uninstaller at all
        // does not.
        if (removed.exitCode != 0) {
            error =
                "the product's removal failed with " + std::to_string(removed.exitCode) + ": " + removed.err;
            ok = false;
        }
    }
    if (service > 0 && Alive(service)) {
        // When both go wrong, the uninstaller's error is the one kept.
        if (ok)
            error = "the product's removal left its service (pid " + std::to_string(service) + ") running";
        ok = false;
        ::kill(service, SIGTERM);
        // Sends SIGTERM with 5 s to exit, then SIGKILL with 2 s more; a surviving service still
        // makes Clean return false.
        if (!WaitGone(service, std::chrono::seconds(5))) {
            ::kill(service, SIGKILL);
            WaitGone(service, std::chrono::seconds(2));
        }
    }
    // The bus is stopped last, after the service that used it has been checked and, if needed,
    // signalled.
    m_bus.Stop();
    return ok;
}

}  // namespace zavro::bench
