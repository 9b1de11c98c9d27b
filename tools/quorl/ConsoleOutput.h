#pragma once
// What quorl shows on standard error: progress, the reason of a failure and, when asked for,
// every log record. Ctrl-C (or SIGTERM) cancels a transfer through the progress function, so
// that nothing half-downloaded is left behind.

#include <cstdint>

// A progress function: one updating line with the bytes received so far and, when the total
// is known, the percentage. Cancels once Ctrl-C was pressed; the final call of a download ends
// the line.
extern "C" uint8_t PrintProgress(void* userData, const char16_t* text, int32_t state, int32_t total,
                                 uint32_t current, int32_t* flag);
// Ends the progress line, if one was shown.
void EndProgressLine();

// The logging callback of every command: keeps the error records for ReportFailure and, when
// verbose, writes every record as a "LEVEL context: message" line.
extern "C" int32_t PrintLogRecord(int32_t level, const char16_t* system, const char16_t* context,
                                  const char16_t* message);
void SetVerbose(bool verbose);

// Makes Ctrl-C and SIGTERM cancel the transfer in progress instead of ending the process.
void CancelOnInterrupt();
// True once Ctrl-C or SIGTERM asked to cancel.
bool CancelRequested();

// The end of a failed command: the reason in plain words (the error records, when not shown
// already), then "quorl: failed, status N". Returns the exit status 1.
int ReportFailure(uint32_t status);

// The cause the library kept for the last failed call, as one line on standard error ("quorl:
// cause: ..."); nothing when it kept none.
void PrintFailureCause();
