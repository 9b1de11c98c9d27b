#pragma once
// The log's writing entry points. Every subsystem reports through these; nothing here ever
// fails a caller: problems inside the log drop the record.
//
// Text is UTF-8; "%s" takes UTF-8 strings. Messages are cut to 2047 UTF-16 characters.

#include <cstdint>

// Log levels.
inline constexpr int32_t LOG_LEVEL_ERROR = 1;    // "ERR "
inline constexpr int32_t LOG_LEVEL_TRACE = 2;    // "TRA "
inline constexpr int32_t LOG_LEVEL_VERBOSE = 3;  // "VER "

// Plain function through which components outside the installer's own code log
// (the update service client, the incompatible-programs library). The result is ignored.
extern "C" {
typedef int32_t (*LoggingCallback)(int32_t level, const char16_t* system, const char16_t* context,
                                   const char16_t* message);
}

// Formats the message printf-style and writes one record.
void ClientLog(int32_t level, const char* system, const char* context, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// As ClientLog, followed by " [Error <code>, <system text>]." when the system has a text for
// the code. An error code whose facility bits (16 to 28) read 8 is reduced to its low 16 bits first.
void ClientLogError(uint32_t errorCode, int32_t level, const char* system, const char* context,
                    const char* format, ...) __attribute__((format(printf, 5, 6)));

// Writes an already formatted message; has the LoggingCallback signature.
extern "C" int32_t ClientLogCallback(int32_t level, const char16_t* system, const char16_t* context,
                                     const char16_t* message);

// Sets the threshold of the existing log object; does nothing while there is none.
void SetClientLogLevel(int32_t level);

namespace zavro::log {

// True when a record of this level would be written now.
bool ClientLogWouldWrite(int32_t level);

}  // namespace zavro::log
