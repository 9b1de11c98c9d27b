/*
 * IncompatiblePrograms: the contract between the ZAVRO product and its incompatibility library,
 * which tells whether security programs that interfere with real-time protection are present on
 * the machine. The library is a shared library named libIncompatiblePrograms.so that ships with
 * the installed product, in its Definitions folder, and exports the two functions below with C
 * linkage. What counts as interfering, and how each program is recognised, is described by a
 * data file that ships beside it ("incompats.dat"); its format belongs to the library.
 *
 * Strings are NUL-terminated UTF-16 (char16_t). Callers load the library for one check and
 * release it afterwards. Both functions run synchronously on the calling thread, never throw and
 * never keep a pointer they were given beyond the call, except the logging callback.
 */
#ifndef INCOMPAT_INCOMPATIBLEPROGRAMS_H
#define INCOMPAT_INCOMPATIBLEPROGRAMS_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(INCOMPAT_BUILDING_LIBRARY)
#define INCOMPAT_API __attribute__((visibility("default")))
#else
#define INCOMPAT_API
#endif

/* Log levels of the callback. */
#define INCOMPAT_LOG_ERROR 1
#define INCOMPAT_LOG_TRACE 2
#define INCOMPAT_LOG_VERBOSE 3

/* Receives one log record: level (INCOMPAT_LOG_*), the reporting system, the operation and the
 * message. The strings belong to the library and are valid only during the call. The result is
 * ignored. */
typedef int32_t (*IncompatLoggingCallback)(int32_t level, const char16_t* system, const char16_t* context,
                                           const char16_t* message);

/* Optional. Sets the function through which the library logs from now on (null: no logging).
 * The function must stay callable until the library is unloaded or another one is set. Not safe
 * against a concurrent CheckForIncompatibles. */
INCOMPAT_API void SetIncompatLoggingCallback(IncompatLoggingCallback callback);

/* Checks the machine for the programs listed in dataFile (full path of "incompats.dat").
 * Writes the display names of the programs found into buffer, separated by ";", in the order of
 * the data file and NUL-terminated; bufferChars is the buffer's size in 16-bit characters
 * including the NUL (callers pass 4096). Names that do not fit whole are left out. Returns 1 when
 * at least one interfering program was found, 0 when none was or the data file cannot be read
 * (the reason is logged); the caller tests the low byte only. buffer holds an empty string when
 * the result is 0.
 * A running process of a name the data file gives counts only when the system runs it (real and
 * effective user ids of root or a system account) from the program's own file (one its Debian
 * package ships, or one inside its folders); other processes of the name are ignored and logged
 * with the reason. A caller without administrator rights cannot read the program file of another
 * account's process: a process of root or a system account then counts on its account alone, and
 * the log says that its package was not checked. */
INCOMPAT_API uint8_t CheckForIncompatibles(const char16_t* dataFile, char16_t* buffer, int32_t bufferChars);

#ifdef __cplusplus
}
#endif

#endif /* INCOMPAT_INCOMPATIBLEPROGRAMS_H */
