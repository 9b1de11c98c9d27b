#pragma once
// Logging of the update-service client. Its records reach the log only through the one
// process-wide callback that the host installs; while none is installed nothing is logged.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "log/ClientLog.h"

namespace zavro::update {

inline constexpr const char* kQuorlLogSystem = "QuorlDownload";
// Refusals of untrusted manifests (QUORL_LOG_SYSTEM_MANIFEST_TRUST of quorl.h).
inline constexpr const char* kQuorlTrustLogSystem = "QuorlTrust";

// Installs the callback (null removes it) and returns it; the exported SetQuorlLoggingCallback
// of libquorl ends here.
LoggingCallback InstallQuorlLoggingCallback(LoggingCallback callback);
LoggingCallback QuorlLoggingCallback();

// Formats printf-style into 2048 characters and hands the text to the callback.
void QuorlLog(int32_t level, const char* system, const char* context, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// printf-style formatting with room for 2047 UTF-16 characters of any text (the cut to that
// length happens when the text is handed to the callback).
std::string FormatQuorlMessage(const char* format, va_list args);

// Hands on a text that was formatted once already: each "%%" in it becomes "%", any other
// "%" stays as it is (the text is never used as a format).
void QuorlLogFormatted(int32_t level, const char* system, const char* context, const char* text);

}  // namespace zavro::update
