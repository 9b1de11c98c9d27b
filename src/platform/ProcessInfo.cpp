/*
 * Reports facts about the running process: its ids from getpid and the gettid system call, a
 * nanosecond monotonic clock, and the executable's path read from /proc/self/exe.
 */
#include "platform/ProcessInfo.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace zavro::platform {

uint32_t GetCurrentProcessId() {
    return static_cast<uint32_t>(::getpid());
}

uint32_t GetCurrentThreadId() {
    // Cached for each thread, so the system call runs once per thread.
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

uint64_t QueryPerformanceCounter() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

std::string ProgramPath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

}  // namespace zavro::platform
