#pragma once
// What quorl shows on standard error: progress and, when asked for, the log records.

#include <cstdint>

// A progress function: one updating line with the bytes received so far and, when the total
// is known, the percentage. Never cancels; the final call of a download ends the line.
extern "C" uint8_t PrintProgress(void* userData, const char16_t* text, int32_t state, int32_t total,
                                 uint32_t current, int32_t* flag);
// Ends the progress line, if one was shown.
void EndProgressLine();

// A logging callback writing "LEVEL context: message" lines.
extern "C" int32_t PrintLogRecord(int32_t level, const char16_t* system, const char16_t* context,
                                  const char16_t* message);
