// bench-wizard: time from the start of the installer's process to the first paint of its first
// page, on the offscreen platform. Each of ten runs is a process of its own in a fresh sandbox that
// goes through the real start-up (version, language, instance lock, paths, embedded fonts, page
// pictures, wizard); it reports the moment its first page painted and ends. Prints the median, the
// spread and the peak resident memory against the goal of 0.3 s.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/InstallZAVROApp.h"
#include "app/WizardLauncher.h"
#include "platform/Registry.h"
#include "support/LoopbackPort.h"
#include "support/TempFolder.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/StackedPage.h"

extern char** environ;

namespace {

constexpr int kRuns = 10;
constexpr double kGoalSeconds = 0.3;
constexpr const char* kChildFlag = "--first-paint";

int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the wizard once its first page has painted, telling the moment on standard output.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(CInstallZAVRODlg& dialog) : m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched == m_dialog.GetActivePage()) {
            m_seen = true;
            std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                &m_dialog, [this] { m_dialog.EndDialog(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    CInstallZAVRODlg& m_dialog;
    bool m_seen = false;
};

class WatchedWizard : public zavro::app::WizardDialog {
public:
    explicit WatchedWizard(CInstallZAVROApp& app) : m_dialog(app), m_watch(m_dialog) {}
    int DoModal() override {
        m_dialog.OnInitDialog();
        for (const auto& record : m_dialog.Pages()) record.page->installEventFilter(&m_watch);
        return m_dialog.DoModal();
    }

private:
    CInstallZAVRODlg m_dialog;
    FirstPaintWatch m_watch;
};

int RunChild(int argc, char* argv[]) {
    // The update site answers at once (refused), so the process ends right after its first paint.
    zavro::platform::RegistryKey key;
    zavro::platform::RegistryKey::Create(zavro::platform::RegistryHive::LocalMachine,
                                         "Software\\Policies\\Ostrel Software\\ZAVRO", key);
    key.SetString("UpdateServiceURL", "http://127.0.0.1:" + std::to_string(zavro::test::FreeLoopbackPort()) +
                                          "/QUORL/quorl.aspx");
    CInstallZAVROApp app;
    QApplication application(argc, argv);
    zavro::app::SetWizardDialogFactory(
        [](CInstallZAVROApp& owner) { return std::make_unique<WatchedWizard>(owner); });
    app.InitInstance({});
    return app.ExitInstance();
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
};

bool RunOnce(const char* self, Run& run) {
    zavro::test::TempFolder sandbox("zavro-bench-wizard");
    setenv("ZAVRO_ROOT", sandbox.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The GUI library's notices of the offscreen platform are no figure of this benchmark.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(self), const_cast<char*>(kChildFlag), nullptr};
    pid_t pid = 0;
    const int64_t started = MonotonicNanoseconds();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const long long painted = std::atoll(output.c_str());
    if (painted <= started) return false;
    run.seconds = static_cast<double>(painted - started) / 1e9;
    run.peakKiB = usage.ru_maxrss;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return RunChild(argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "usage: bench-wizard\n");
        return 2;
    }
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        Run run;
        if (!RunOnce("/proc/self/exe", run)) {
            std::fprintf(stderr, "bench-wizard: run %d did not paint its first page\n", i + 1);
            return 1;
        }
        runs.push_back(run);
    }
    std::vector<double> seconds;
    std::vector<long> peaks;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        peaks.push_back(run.peakKiB);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(peaks.begin(), peaks.end());
    const double median = (seconds[kRuns / 2 - 1] + seconds[kRuns / 2]) / 2;
    std::printf(
        "process start to first page painted (offscreen, %d runs): median %.3f s, min %.3f s, max %.3f s\n",
        kRuns, median, seconds.front(), seconds.back());
    std::printf("peak resident memory: median %.1f MiB, max %.1f MiB\n", peaks[kRuns / 2] / 1024.0,
                peaks.back() / 1024.0);
    std::printf("goal: at most %.1f s -> %s\n", kGoalSeconds, median <= kGoalSeconds ? "met" : "NOT met");
    return 0;
}
