/*
 * libquorl: the update-service client of the ZAVRO product, for other product components.
 *
 * Plain C. Strings are NUL-terminated UTF-16 (char16_t); output buffers belong to the caller
 * and their sizes count 16-bit characters (at least 1). Functions return 1 on success and 0 on
 * failure, never throw, and run synchronously on the calling thread; call them from one thread
 * at a time. The status output receives the last HTTP status, 503 after a failed read, or the
 * status plus 10000 after the progress function cancelled.
 *
 * Every operation takes the service's request values first, in this order: base URL of the
 * service, product id, application version, site id, status, stage, vendor, package name,
 * language, user key, requestor package version. The proxy variants take six proxy
 * arguments before them: server, port, authentication flag (no effect), additional text (no
 * effect), user name, password; a proxy that asks for authentication gets basic credentials.
 */
#ifndef QUORL_QUORL_H
#define QUORL_QUORL_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUORL_BUILDING_LIBRARY)
#define QUORL_API __attribute__((visibility("default")))
#else
#define QUORL_API
#endif

/* Receives the client's log records: level 1 error, 2 trace, 3 verbose; the result is ignored. */
typedef int32_t (*LoggingCallback)(int32_t level, const char16_t* system, const char16_t* context,
                                   const char16_t* message);

/* The system of the records that refuse an update manifest (level 1): a trusted key did not sign
 * it, or its signature is too old, too new or older than the one accepted before. An empty answer
 * ("nothing newer") needs such a signature too, made for the product and package asked about. The
 * message says so in plain words, fit to show the user. */
#define QUORL_LOG_SYSTEM_MANIFEST_TRUST u"QuorlTrust"

/* Told the progress of a download: text is the version being fetched, total the package's size
 * and current the bytes received so far (repeated about once a second while the line is quiet).
 * Return non-zero to continue, zero to cancel. flag points to 1. The final call of QuorlDownload
 * (state 3 or 2, empty text) passes the path buffer's size in characters as total and current,
 * not byte counts, and its result is ignored. */
typedef uint8_t (*QuorlProgressCallback)(void* userData, const char16_t* text, int32_t state, int32_t total,
                                         uint32_t current, int32_t* flag);

/* States passed to the progress function. */
#define QUORL_STATE_DOWNLOADING 0
#define QUORL_STATE_APPLYING 1 /* definition updates: before and while the download is applied */
#define QUORL_STATE_FAILED 2   /* final: failed; for the definition updates: cancelled */
#define QUORL_STATE_SUCCEEDED 3
#define QUORL_STATE_NO_UPDATE 4 /* final, definition updates: the service answered that nothing is newer */
#define QUORL_STATE_UPDATE_FAILED 7 /* final, definition updates: failed */

/* Installs the logging callback (null: log nothing) and returns it. */
QUORL_API LoggingCallback SetQuorlLoggingCallback(LoggingCallback callback);

/* Writes into version the next version the service offers (empty when none applies). */
QUORL_API int32_t GetNextVersionNumber(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                       const char16_t* siteId, const char16_t* status, int32_t stage,
                                       const char16_t* vendor, const char16_t* packageName,
                                       const char16_t* language, const char16_t* userKey,
                                       const char16_t* requestorPackageVersion, char16_t* version,
                                       uint32_t versionChars, uint32_t* httpStatus);

/* As GetNextVersionNumber through a proxy; when no version is found, version keeps its text. */
QUORL_API int32_t ProxyGetNextVersionNumber(
    const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate, const char16_t* additionalText,
    const char16_t* userName, const char16_t* password, const char16_t* url, int32_t productId,
    const char16_t* appVersion, const char16_t* siteId, const char16_t* status, int32_t stage,
    const char16_t* vendor, const char16_t* packageName, const char16_t* language, const char16_t* userKey,
    const char16_t* requestorPackageVersion, char16_t* version, uint32_t versionChars, uint32_t* httpStatus);

/* Downloads the package the requestor needs into downloadFolder and checks its MD5; path receives
 * the file's path (a path longer than pathChars - 1 fails the call before anything is written).
 * 1 with an empty path: nothing to download. The file appears under its name only complete and
 * verified: a failed, oversized or cancelled download leaves nothing in the folder, and a file
 * already there under that name stays as it was. A connection that drops is retried up to three
 * times (after 0.5, 1 and 2 s), with the rest of the same file when the server can vouch for it,
 * else from the start; the calling thread waits meanwhile, and a cancel ends the wait. The progress
 * function (may be null) is called during the download and once more at the end with state 3 or
 * 2. */
QUORL_API int32_t QuorlDownload(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                const char16_t* siteId, const char16_t* status, int32_t stage,
                                const char16_t* vendor, const char16_t* packageName, const char16_t* language,
                                const char16_t* userKey, const char16_t* requestorPackageVersion,
                                const char16_t* downloadFolder, char16_t* path, uint32_t pathChars,
                                uint32_t* httpStatus, QuorlProgressCallback progress, void* userData);

/* As QuorlDownload through a proxy. */
QUORL_API int32_t QuorlProxyDownload(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                     const char16_t* additionalText, const char16_t* userName,
                                     const char16_t* password, const char16_t* url, int32_t productId,
                                     const char16_t* appVersion, const char16_t* siteId,
                                     const char16_t* status, int32_t stage, const char16_t* vendor,
                                     const char16_t* packageName, const char16_t* language,
                                     const char16_t* userKey, const char16_t* requestorPackageVersion,
                                     const char16_t* downloadFolder, char16_t* path, uint32_t pathChars,
                                     uint32_t* httpStatus, QuorlProgressCallback progress, void* userData);

/* Why the calling thread's last request to the update service failed, to tell a user in plain
 * words (the log has the details). kind receives one of the QUORL_FAILURE_* values, 0 when the
 * thread's last request did not fail or no request was made; target the host name (resolve,
 * timeout, TLS, broken connection, other), "host:port" where the connection went (refused,
 * cannot connect; a proxy's when one is used) or the URL asked for (HTTP status); httpStatus the
 * final status for QUORL_FAILURE_HTTP_STATUS, else 0; detail the status line's reason phrase
 * ("Not Found") or the transfer library's own words. Writing the download can fail too: then kind
 * is QUORL_FAILURE_LOCAL_FILE, target the file and detail the system's words ("No space left on
 * device"). The texts are cut to their buffers. Returns 1
 * when there is a failure to tell, 0 when there is none or an argument is missing. */
#define QUORL_FAILURE_NONE 0
#define QUORL_FAILURE_NAME_NOT_RESOLVED 1
#define QUORL_FAILURE_CONNECTION_REFUSED 2
#define QUORL_FAILURE_CANNOT_CONNECT 3
#define QUORL_FAILURE_HTTP_STATUS 4
#define QUORL_FAILURE_TIMED_OUT 5
#define QUORL_FAILURE_SECURE_CONNECTION 6
#define QUORL_FAILURE_CONNECTION_BROKEN 7
#define QUORL_FAILURE_OTHER 8
QUORL_API int32_t QuorlLastTransferFailure(int32_t* kind, uint32_t* httpStatus, char16_t* target,
                                           uint32_t targetChars, char16_t* detail, uint32_t detailChars);

/*
 * Why the calling thread's last operation failed. Every operation of this library (the version
 * lookups, the downloads, the definition updates) forgets the thread's failure when it starts and
 * keeps the first cause it meets; a later failure that follows from it does not replace it. Fill
 * in size with sizeof(QuorlFailureInfo) and pass the record: kind receives one of the
 * QUORL_FAILURE_* values (QUORL_FAILURE_NONE when the last operation did not fail); httpStatus the
 * final HTTP status for QUORL_FAILURE_HTTP_STATUS (503 when the service is unavailable), else 0;
 * retryAfterSeconds the wait the service asked for in a Retry-After header, 0 when none; target
 * what failed (a host name, "host:port", a URL, a file or folder); text the cause in plain words,
 * fit to show a user (the log has the details). Texts are cut to their arrays. Returns 1 when
 * there is a failure to tell, 0 when there is none or the record is missing or too small. A
 * record of a later version of this header is larger; its further fields are left as they are.
 *
 * Kinds 1 to 8 are about the transfer (as QuorlLastTransferFailure tells them); the others:
 *   QUORL_FAILURE_MANIFEST_REFUSED   the service's answer was refused: no signature by a trusted
 *                                    key, signed for another question (product, package, stage,
 *                                    language, OS), too old, older than one accepted before, or a
 *                                    package without a SHA-256 value; text says which
 *   QUORL_FAILURE_MANIFEST_UNREADABLE the answer is no manifest this client can read
 *   QUORL_FAILURE_PACKAGE_REFUSED    a downloaded package does not match the manifest's digests
 *                                    or size; nothing of it was kept
 *   QUORL_FAILURE_LOCAL_FILE         the download folder or a file in it: missing, not safe for
 *                                    the caller (a process running as root downloads only into a
 *                                    folder no other account can change), or a write failed (a
 *                                    full disk is named as such)
 *   QUORL_FAILURE_DEFINITIONS        the definitions engine is missing or did not apply what the
 *                                    service offered; text holds its words
 *   QUORL_FAILURE_CANCELLED          the progress function cancelled
 */
#define QUORL_FAILURE_MANIFEST_REFUSED 9
#define QUORL_FAILURE_MANIFEST_UNREADABLE 10
#define QUORL_FAILURE_PACKAGE_REFUSED 11
#define QUORL_FAILURE_LOCAL_FILE 12
#define QUORL_FAILURE_DEFINITIONS 13
#define QUORL_FAILURE_CANCELLED 14

#define QUORL_FAILURE_TEXT_CHARS 1024
typedef struct QuorlFailureInfo {
    uint32_t size; /* in: sizeof(QuorlFailureInfo) */
    int32_t kind;
    uint32_t httpStatus;
    uint32_t retryAfterSeconds;
    char16_t target[QUORL_FAILURE_TEXT_CHARS];
    char16_t text[QUORL_FAILURE_TEXT_CHARS];
} QuorlFailureInfo;

QUORL_API int32_t QuorlLastFailure(QuorlFailureInfo* info);

/*
 * Downloads a package as QuorlDownload does, and says which version the service offered. selector
 * chooses among the manifest's packages: QUORL_SELECT_NEXT the one the service's rules choose (an
 * incremental package before a full one, as QuorlDownload), QUORL_SELECT_FULL_ONLY only a full
 * package (for a machine that cannot apply an incremental one). offeredVersion receives the chosen
 * package's PackageVersion, empty when nothing applies; a version or path longer than its buffer
 * fails the call before anything is downloaded. A null or empty proxyServer means a direct
 * connection; a proxy that asks for authentication gets userName and password. Returns 1 or 0;
 * QuorlLastFailure tells why it failed. Only the package names "Software" and "SoftwareInstaller",
 * or "ThreatDef" with requestor version "-2", ask for a manifest (as QuorlDownload).
 */
#define QUORL_SELECT_NEXT 0
#define QUORL_SELECT_FULL_ONLY 1
QUORL_API int32_t QuorlDownloadPackage(
    const char16_t* proxyServer, int32_t proxyPort, const char16_t* userName, const char16_t* password,
    const char16_t* url, int32_t productId, const char16_t* appVersion, const char16_t* siteId,
    const char16_t* status, int32_t stage, const char16_t* vendor, const char16_t* packageName,
    const char16_t* language, const char16_t* userKey, const char16_t* requestorPackageVersion,
    const char16_t* downloadFolder, int32_t selector, char16_t* path, uint32_t pathChars,
    char16_t* offeredVersion, uint32_t offeredVersionChars, uint32_t* httpStatus,
    QuorlProgressCallback progress, void* userData);

/*
 * Threat definitions. The product's definitions engine, libtqte.so (see quorl/tqte.h), is
 * looked for beside the running program first, then by the system's library search; it is
 * loaded for the call and released at its end. The engine supplies the requestor package
 * version, so ThreatUpdate takes none; the call downloads the chain of definition packages
 * that continues from it (package name normally "ThreatDef"), has the engine apply them,
 * deletes them and repeats until the service offers nothing newer. Definitions the engine
 * finds corrupt are replaced once by a full update, and the failure is reported to the
 * service. forceFull (only its low byte counts) starts with a full update. definitionsFolder
 * must not be empty; the engine knows where its definitions live.
 *
 * The progress function (may be null) is told each download (state 0, total and current in
 * bytes), is asked before and while the engine applies (state 1; current and total count
 * packages; flag points to the engine's reload flag), may cancel each time, and gets a final
 * call with state 3 (updated), 4 (the service answered, signed, that nothing is newer), 2
 * (cancelled, status 200) or 7 (failed). The status output is 0 after the engine failed to apply.
 *
 * The call succeeds only when the definitions are what the signed manifest offers: a service that
 * does not answer (503 included), an answer that is refused, a package that fails its digests or
 * cannot be written, or an engine that does not apply it fails the call (result 0, state 7, the
 * cause in QuorlLastFailure). Packages of the chain before the failed one are still applied. A
 * process running as root downloads only into a folder that no other account can change (see
 * QUORL_FAILURE_LOCAL_FILE).
 */
QUORL_API int32_t ThreatUpdate(const char16_t* url, int32_t productId, const char16_t* appVersion,
                               const char16_t* siteId, const char16_t* status, int32_t stage,
                               const char16_t* vendor, const char16_t* packageName, const char16_t* language,
                               const char16_t* userKey, const char16_t* downloadFolder,
                               const char16_t* definitionsFolder, uint32_t* httpStatus, int32_t forceFull,
                               QuorlProgressCallback progress, void* userData);

/* As ThreatUpdate through a proxy; a null or empty proxy server means a direct connection. */
QUORL_API int32_t ThreatUpdateViaProxy(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                       const char16_t* additionalText, const char16_t* userName,
                                       const char16_t* password, const char16_t* url, int32_t productId,
                                       const char16_t* appVersion, const char16_t* siteId,
                                       const char16_t* status, int32_t stage, const char16_t* vendor,
                                       const char16_t* packageName, const char16_t* language,
                                       const char16_t* userKey, const char16_t* downloadFolder,
                                       const char16_t* definitionsFolder, uint32_t* httpStatus,
                                       int32_t forceFull, QuorlProgressCallback progress, void* userData);

/*
 * Firewall definitions: downloads the package the service offers, a RAR archive, unpacks
 * every entry into firewallFolder (made when missing) and deletes the archive. Note the
 * order: the requestor package version comes after the package name, before the language.
 * The download follows QuorlDownload: only the package names "Software" and
 * "SoftwareInstaller", or "ThreatDef" with requestor version "-2", ask the service for a
 * package; any other request is answered with nothing to do.
 * An archive that is damaged, one volume of a multi-volume set, or holds an entry that would
 * land outside the folder (absolute names, "..", links pointing out) fails the update; entries
 * written before the bad one stay. A null or empty proxyServer means a direct connection.
 * Progress as for ThreatUpdate: state 1 after the download and after unpacking (either call
 * may cancel), then the final state 3, 4, 2 or 7.
 */
QUORL_API int32_t FirewallUpdate(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                 const char16_t* additionalText, const char16_t* userName,
                                 const char16_t* password, const char16_t* url, int32_t productId,
                                 const char16_t* appVersion, const char16_t* siteId, const char16_t* status,
                                 int32_t stage, const char16_t* vendor, const char16_t* packageName,
                                 const char16_t* requestorPackageVersion, const char16_t* language,
                                 const char16_t* userKey, const char16_t* downloadFolder,
                                 const char16_t* firewallFolder, uint32_t* httpStatus,
                                 QuorlProgressCallback progress, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* QUORL_QUORL_H */
