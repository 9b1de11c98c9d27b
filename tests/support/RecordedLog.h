#pragma once
// Log records captured in tests: through the plain LoggingCallback function (as the update
// client's host installs it) or through a callback object of the HTTP layer.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "http/TQAMInternetAccess.h"

namespace zavro::test {

struct LogRecord {
    int32_t level = 0;
    std::string system;
    std::string context;
    std::string message;
};

// Messages of the records, in order.
std::vector<std::string> Messages(const std::vector<LogRecord>& records);
// True when some record has exactly this message.
bool HasMessage(const std::vector<LogRecord>& records, const std::string& message);

// Collects what reaches the LoggingCallback returned by Callback(). One collector is active at
// a time (the callback is a plain function); it stops collecting when it goes away.
class LogCollector {
public:
    LogCollector();
    ~LogCollector();
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    static int32_t Callback(int32_t level, const char16_t* system, const char16_t* context,
                            const char16_t* message);
    std::vector<LogRecord> Records() const;

private:
    void Add(LogRecord record);
    mutable std::mutex m_lock;
    std::vector<LogRecord> m_records;
};

// A callback object for the HTTP layer that records every formatted message and the progress
// calls, and cancels at the chosen progress call (1 = the first; 0 = never).
class RecordingInternetCallback : public TQAMInternetAccess::ITQAMInternetAccessCB {
public:
    explicit RecordingInternetCallback(int cancelAtCall = 0) : m_cancelAtCall(cancelAtCall) {}

    bool TQAMInternetAccessCBHandler(uint32_t totalBytes) override;
    void LogMessage(int32_t level, const char* system, const char* context, const char* format, ...) override
        __attribute__((format(printf, 5, 6)));

    const std::vector<LogRecord>& Records() const { return m_records; }
    const std::vector<uint32_t>& Progress() const { return m_progress; }

private:
    int m_cancelAtCall;
    std::vector<LogRecord> m_records;
    std::vector<uint32_t> m_progress;
};

}  // namespace zavro::test
