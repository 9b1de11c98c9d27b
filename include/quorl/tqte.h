/*
 * tqte: the contract between the ZAVRO threat-definitions engine and its callers (the update
 * client in libquorl and the product service). An engine is a shared library named libtqte.so
 * that exports the two functions below with C linkage. Callers look for it in the folder of the
 * running program first, then through the system's library search. The reference engine and
 * its package format are described in product/tqte/README.md.
 *
 * Strings are NUL-terminated UTF-16 (char16_t). Callers load the engine for one call and
 * release it afterwards, so an engine keeps no state in memory between calls: the definitions
 * live on disk. Both functions run synchronously on the calling thread and never throw.
 */
#ifndef QUORL_TQTE_H
#define QUORL_TQTE_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TQTE_BUILDING_ENGINE)
#define TQTE_API __attribute__((visibility("default")))
#else
#define TQTE_API
#endif

/* Error codes an engine reports in TQCSUpdateProgress.errorCode. */
#define TQCS_ERROR_NONE 0
#define TQCS_ERROR_DEFINITIONS_CORRUPT \
    1                            /* a package or the installed definitions are damaged or do not apply */
#define TQCS_ERROR_COPY_FAILED 2 /* the new definitions could not be put in place */

/* What the engine tells its caller while it applies packages. errorText belongs to the engine
 * and is valid only during the callback. */
typedef struct TQCSUpdateProgress {
    int32_t completed;         /* packages applied so far */
    int32_t total;             /* packages to apply */
    int32_t reload;            /* non-zero when the engine will reload its definitions */
    void* context;             /* the context given to TQCSApplyDefinitionUpdateW */
    int32_t errorCode;         /* TQCS_ERROR_* */
    const char16_t* errorText; /* the engine's description of the error, or null */
} TQCSUpdateProgress;

/* Called by the engine with its progress (before the first package and after each one) and
 * with an error (errorCode non-zero) before it gives up. Return non-zero to let the engine
 * continue, zero to ask it to stop; the answer to an error record is ignored. */
typedef int32_t (*TQCSProgressCallback)(TQCSUpdateProgress* progress);

/* Writes the installed definitions version as decimal text into version (versionChars 16-bit
 * characters including the terminating NUL; callers pass 255). Returns non-zero on success. */
TQTE_API int32_t TQCSGetDefVersionW(char16_t* version, int32_t versionChars);

/* Applies the downloaded packages in files (full paths joined by "|", in download order).
 * progress (may be null) is called on the calling thread; context is handed back in each
 * progress record. Returns non-zero when every package was applied, or when a stop was asked
 * for: then the packages applied before the stop are installed. Returns zero after reporting
 * the error through progress; the installed definitions are then left as they were. */
TQTE_API int32_t TQCSApplyDefinitionUpdateW(const char16_t* files, TQCSProgressCallback progress,
                                            void* context);

#ifdef __cplusplus
}
#endif

#endif /* QUORL_TQTE_H */
