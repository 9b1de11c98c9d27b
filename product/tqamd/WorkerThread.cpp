/*
 * Runs one job at a time on a std::thread. m_done, set by the thread when its work returns, lets
 * WaitFor poll against a deadline instead of blocking in join.
 */
#include "WorkerThread.h"

void CWorkerThread::Start(std::function<void()> work) {
    Join();
    m_done = false;
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        m_done = true;
    });
}

void CWorkerThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

bool CWorkerThread::WaitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_thread.joinable() && !m_done) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Join();
    return true;
}
