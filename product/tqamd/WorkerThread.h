#pragma once
// The thread an object of tqamd does its long work on (a scan, a merge). A stopping service
// waits for it only so long: work stuck in a call that never returns (a read the file system
// never answers, an engine stuck on its input) is left behind, and the service exits without it.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class CWorkerThread {
public:
    CWorkerThread() = default;
    // Waits for the work to end.
    ~CWorkerThread() { Join(); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs work on a new thread, after the previous work has ended.
    void Start(std::function<void()> work);
    // Waits for the work to end.
    void Join();
    // Waits up to limit for the work to end; false when it still runs.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    std::thread m_thread;
    std::atomic<bool> m_done{true};
};
