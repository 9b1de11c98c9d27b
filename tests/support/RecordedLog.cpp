/*
 * Captures log records in tests in two ways. A LogCollector registers itself in a process-wide
 * atomic pointer. The static Callback, usable as a plain function pointer, converts each UTF-16
 * record to UTF-8 and appends it to that collector under its mutex. RecordingInternetCallback
 * instead formats printf-style messages and records progress calls on one object, without locking.
 */
#include "RecordedLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/Utf.h"

namespace zavro::test {

namespace {
std::atomic<LogCollector*> g_activeCollector{nullptr};
}

std::vector<std::string> Messages(const std::vector<LogRecord>& records) {
    std::vector<std::string> messages;
    for (const auto& record : records) messages.push_back(record.message);
    return messages;
}

bool HasMessage(const std::vector<LogRecord>& records, const std::string& message) {
    return std::any_of(records.begin(), records.end(),
                       [&](const LogRecord& r) { return r.message == message; });
}

LogCollector::LogCollector() {
    // A newer collector simply replaces the pointer, and the older one stops receiving records.
    g_activeCollector.store(this);
}

LogCollector::~LogCollector() {
    LogCollector* self = this;
    // Clears the pointer only if this collector is still the active one, so destroying an older
    // collector does not cut off a newer one.
    g_activeCollector.compare_exchange_strong(self, nullptr);
}

int32_t LogCollector::Callback(int32_t level, const char16_t* system, const char16_t* context,
                               const char16_t* message) {
    if (LogCollector* collector = g_activeCollector.load()) {
        collector->Add({level, platform::Utf16ToUtf8(system), platform::Utf16ToUtf8(context),
                        platform::Utf16ToUtf8(message)});
    }
    return 0;
}

void LogCollector::Add(LogRecord record) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.push_back(std::move(record));
}

std::vector<LogRecord> LogCollector::Records() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

bool RecordingInternetCallback::TQAMInternetAccessCBHandler(uint32_t totalBytes) {
    m_progress.push_back(totalBytes);
    // With cancelAtCall 3, the first and second calls return true and the third returns false;
    // every call is recorded, the cancelling one included.
    return m_cancelAtCall == 0 || static_cast<int>(m_progress.size()) < m_cancelAtCall;
}

void RecordingInternetCallback::LogMessage(int32_t level, const char* system, const char* context,
                                           const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses a copy only to measure the length, because a va_list cannot be
    // reused after it has been passed on.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One extra byte for the terminating null, trimmed off below; a negative length from a format
    // error leaves an empty message.
    std::string message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    va_end(args);
    message.resize(length > 0 ? static_cast<size_t>(length) : 0);
    m_records.push_back({level, system ? system : "", context ? context : "", message});
}

}  // namespace zavro::test
