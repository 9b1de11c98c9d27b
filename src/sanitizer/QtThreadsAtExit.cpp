// Linked into every program of the sanitized build, and only there.
//
// LeakSanitizer looks for leaks in an exit handler, while other threads may still be ending. Qt stops
// its D-Bus thread from a static destructor at exit and waits only until that thread has finished its
// work; the thread frees its thread data afterwards, in its last moments. A leak check that meets it
// there finds that data held by no one and reports it as a leak, now and then, depending on timing.
// This handler runs after Qt's static destructors and before the leak check (exit handlers run in the
// reverse order of their registration, and it registers itself before main), and gives that thread
// the moment it needs to be gone.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The name Qt gives its D-Bus thread (as the kernel keeps it: at most 15 characters).
constexpr const char* kQtDBusThreadName = "QDBusConnection";
constexpr int kPolls = 200;
constexpr useconds_t kPollInterval = 10000;  // 2 s in all; it is usually gone within a millisecond

bool AThreadIsNamed(const char* name) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            found = true;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

void WaitForQtDBusThread() {
    for (int poll = 0; poll < kPolls && AThreadIsNamed(kQtDBusThreadName); ++poll) ::usleep(kPollInterval);
}

[[maybe_unused]] const bool kRegistered = std::atexit(WaitForQtDBusThread) == 0;

}  // namespace
