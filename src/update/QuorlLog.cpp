/*
 * Routes log messages to a single process-wide callback that the caller installs. Each message is
 * formatted as UTF-8, converted to UTF-16 and cut to 2047 units before delivery. Nothing is
 * formatted while no callback is installed.
 */
#include "update/QuorlLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/Utf.h"

namespace zavro::update {

namespace {

constexpr size_t kMessageChars = 2048;  // terminator included

// Atomic, so the callback can be installed on one thread while others log.
std::atomic<LoggingCallback> g_loggingCallback{nullptr};

void Deliver(LoggingCallback callback, int32_t level, const char* system, const char* context,
             const std::string& message) {
    std::u16string text = zavro::platform::Utf8ToUtf16(message);
    zavro::platform::TruncateUtf16(text, kMessageChars - 1);
    // A null system or context becomes an empty string.
    const std::u16string wideSystem = zavro::platform::Utf8ToUtf16(system ? system : "");
    const std::u16string wideContext = zavro::platform::Utf8ToUtf16(context ? context : "");
    // The strings live only for the duration of the call; a callback must copy any text it keeps.
    callback(level, wideSystem.c_str(), wideContext.c_str(), text.c_str());
}

}  // namespace

LoggingCallback InstallQuorlLoggingCallback(LoggingCallback callback) {
    g_loggingCallback.store(callback);
    return callback;
}

LoggingCallback QuorlLoggingCallback() {
    return g_loggingCallback.load();
}

std::string FormatQuorlMessage(const char* format, va_list args) {
    // Room for 2047 UTF-16 characters of any UTF-8 text; the cut happens after conversion.
    std::string buffer((kMessageChars - 1) * 3 + 4, '\0');
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (n < 0) return {};
    // vsnprintf returns the full length; for n of 7000 the 6144 bytes actually written are kept.
    buffer.resize(std::min(static_cast<size_t>(n), buffer.size() - 1));
    return buffer;
}

void QuorlLog(int32_t level, const char* system, const char* context, const char* format, ...) {
    const LoggingCallback callback = g_loggingCallback.load();
    // Returning before formatting means logging costs almost nothing while no callback is
    // installed.
    if (!callback || !format) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatQuorlMessage(format, args);
    va_end(args);
    Deliver(callback, level, system, context, message);
}

void QuorlLogFormatted(int32_t level, const char* system, const char* context, const char* text) {
    const LoggingCallback callback = g_loggingCallback.load();
    if (!callback || !text) return;
    std::string message;
    // Turns "%%" into "%" without any other formatting; for example, "50%% done" becomes "50%
    // done", and a single "%" is kept.
    for (const char* p = text; *p; ++p) {
        message += *p;
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    Deliver(callback, level, system, context, message);
}

}  // namespace zavro::update
