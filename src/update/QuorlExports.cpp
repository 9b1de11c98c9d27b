// The exported C interface of libquorl: flat entry points over the update client. Nothing
// thrown inside ever reaches a caller, and every pointer a caller passes is checked.

#define QUORL_BUILDING_LIBRARY
#include <quorl/quorl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "http/TransferFailure.h"
#include "platform/Utf.h"
#include "update/ExportArguments.h"
#include "update/HttpDownload.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/VersionLookup.h"

using namespace zavro::update;

namespace {

// The proxy variants hand the update client its settings rather than the arguments.
InternetProxySettings Proxy(const char16_t* server, int32_t port, int32_t authenticate,
                            const char16_t* additionalText, const char16_t* userName,
                            const char16_t* password) {
    // Converts the call's UTF-16 arguments into ProxyArguments and then into settings.
    // authenticate and additionalText have no effect on the result.
    return ProxySettingsFromArguments(
        ProxyFromCall(server, port, authenticate, additionalText, userName, password));
}

// What the caller's buffer holds: at most chars - 1 characters, as it need not be terminated.
std::string BufferText(const char16_t* buffer, uint32_t chars) {
    // Stops at a terminator or after chars - 1 units, so an unterminated buffer is never read past
    // its last-but-one unit. chars of 0 or 1 both give empty text.
    size_t length = 0;
    while (length + 1 < chars && buffer[length] != u'\0') ++length;
    return zavro::platform::Utf16ToUtf8(std::u16string_view(buffer, length));
}

// Copies text into the caller's buffer, cut to its size, always terminated.
void WriteBuffer(char16_t* buffer, uint32_t chars, const std::string& text) {
    // chars must be at least 1: chars - 1 units are left for text and the terminator goes right
    // after them. The exports that take a size reject 0 before calling.
    std::u16string wide = zavro::platform::Utf8ToUtf16(text);
    zavro::platform::TruncateUtf16(wide, chars - 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = u'\0';
}

int32_t NextVersion(const QuorlRequestParameters& parameters, const InternetProxySettings* proxy,
                    bool keepOnEmpty, char16_t* version, uint32_t versionChars, uint32_t* httpStatus) {
    // Bad arguments return 0 before the failure record is cleared, so QuorlLastFailure still
    // describes the previous operation.
    if (!version || versionChars == 0 || !httpStatus) return 0;
    try {
        // Clearing first makes every cause recorded below belong to this call.
        ForgetQuorlFailure();
        // The proxy variant (keepOnEmpty) starts the lookup from what the caller's buffer already
        // holds; the plain variant starts from empty text. In both cases the buffer is rewritten
        // with found below, whether or not the lookup succeeded.
        std::string found = keepOnEmpty ? BufferText(version, versionChars) : std::string();
        const bool ok = GetNextVersionLibCommon(parameters, found, httpStatus, proxy);
        // Causes recorded along the way by a lookup that still succeeded are dropped, so
        // QuorlLastFailure returns 0 after a success.
        if (ok) ForgetQuorlFailure();
        WriteBuffer(version, versionChars, found);
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The offered version's buffer, when the caller wants it.
struct OfferedVersionBuffer {
    char16_t* text = nullptr;
    uint32_t chars = 0;
};

int32_t Download(const QuorlRequestParameters& parameters, const InternetProxySettings* proxy,
                 const char16_t* downloadFolder, char16_t* path, uint32_t pathChars, uint32_t* httpStatus,
                 QuorlProgressCallback progress, void* userData, PackageChoice* choice = nullptr,
                 OfferedVersionBuffer offered = {}) {
    // As in NextVersion, bad arguments return 0 and leave the previous failure record in place.
    if (!path || pathChars == 0 || !httpStatus) return 0;
    bool ok = false;
    try {
        ForgetQuorlFailure();
        std::string downloaded;
        // pathChars is passed on so the path can be fitted to the caller's buffer; choice is null
        // except for QuorlDownloadPackage.
        ok = HttpDownload(parameters, ExportText(downloadFolder), downloaded, pathChars, httpStatus, progress,
                          userData, proxy, choice);
        if (ok) ForgetQuorlFailure();
        WriteBuffer(path, pathChars, downloaded);
        // The offered version is read from choice after HttpDownload; without a choice an empty
        // string is written.
        if (offered.text) WriteBuffer(offered.text, offered.chars, choice ? choice->offeredVersion : "");
    } catch (...) {
        // After an exception the buffers hold empty text rather than partial output.
        path[0] = u'\0';
        if (offered.text) offered.text[0] = u'\0';
        ok = false;
    }
    // The callback always gets one final call with SUCCEEDED or FAILED, after the buffers are
    // written. Anything it throws is swallowed so it never crosses the C boundary.
    if (progress) {
        int32_t flag = 1;
        const int32_t size = static_cast<int32_t>(pathChars);
        try {
            progress(userData, u"", ok ? QUORL_STATE_SUCCEEDED : QUORL_STATE_FAILED, size, pathChars, &flag);
        } catch (...) {
        }
    }
    return ok ? 1 : 0;
}

}  // namespace

extern "C" {

// The installed callback (null stops logging) receives every later message, from any thread.
QUORL_API LoggingCallback SetQuorlLoggingCallback(LoggingCallback callback) {
    return InstallQuorlLoggingCallback(callback);
}

QUORL_API int32_t GetNextVersionNumber(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                       const char16_t* siteId, const char16_t* status, int32_t stage,
                                       const char16_t* vendor, const char16_t* packageName,
                                       const char16_t* language, const char16_t* userKey,
                                       const char16_t* requestorPackageVersion, char16_t* version,
                                       uint32_t versionChars, uint32_t* httpStatus) {
    // The try also covers RequestFromCall, which converts the caller's UTF-16 arguments; if it
    // throws, 0 is returned.
    try {
        const auto parameters = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                                packageName, language, userKey, requestorPackageVersion);
        return NextVersion(parameters, nullptr, false, version, versionChars, httpStatus);
    } catch (...) {
        return 0;
    }
}

QUORL_API int32_t ProxyGetNextVersionNumber(
    const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate, const char16_t* additionalText,
    const char16_t* userName, const char16_t* password, const char16_t* url, int32_t productId,
    const char16_t* appVersion, const char16_t* siteId, const char16_t* status, int32_t stage,
    const char16_t* vendor, const char16_t* packageName, const char16_t* language, const char16_t* userKey,
    const char16_t* requestorPackageVersion, char16_t* version, uint32_t versionChars, uint32_t* httpStatus) {
    try {
        const auto parameters = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                                packageName, language, userKey, requestorPackageVersion);
        const auto proxy = Proxy(proxyServer, proxyPort, authenticate, additionalText, userName, password);
        // true: the proxy variant starts from the version text already in the caller's buffer.
        return NextVersion(parameters, &proxy, true, version, versionChars, httpStatus);
    } catch (...) {
        return 0;
    }
}

QUORL_API int32_t QuorlDownload(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                const char16_t* siteId, const char16_t* status, int32_t stage,
                                const char16_t* vendor, const char16_t* packageName, const char16_t* language,
                                const char16_t* userKey, const char16_t* requestorPackageVersion,
                                const char16_t* downloadFolder, char16_t* path, uint32_t pathChars,
                                uint32_t* httpStatus, QuorlProgressCallback progress, void* userData) {
    try {
        const auto parameters = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                                packageName, language, userKey, requestorPackageVersion);
        // No proxy, no package choice and no offered-version buffer.
        return Download(parameters, nullptr, downloadFolder, path, pathChars, httpStatus, progress, userData);
    } catch (...) {
        return 0;
    }
}

QUORL_API int32_t QuorlProxyDownload(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                     const char16_t* additionalText, const char16_t* userName,
                                     const char16_t* password, const char16_t* url, int32_t productId,
                                     const char16_t* appVersion, const char16_t* siteId,
                                     const char16_t* status, int32_t stage, const char16_t* vendor,
                                     const char16_t* packageName, const char16_t* language,
                                     const char16_t* userKey, const char16_t* requestorPackageVersion,
                                     const char16_t* downloadFolder, char16_t* path, uint32_t pathChars,
                                     uint32_t* httpStatus, QuorlProgressCallback progress, void* userData) {
    try {
        const auto parameters = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                                packageName, language, userKey, requestorPackageVersion);
        const auto proxy = Proxy(proxyServer, proxyPort, authenticate, additionalText, userName, password);
        return Download(parameters, &proxy, downloadFolder, path, pathChars, httpStatus, progress, userData);
    } catch (...) {
        return 0;
    }
}

QUORL_API int32_t QuorlDownloadPackage(
    const char16_t* proxyServer, int32_t proxyPort, const char16_t* userName, const char16_t* password,
    const char16_t* url, int32_t productId, const char16_t* appVersion, const char16_t* siteId,
    const char16_t* status, int32_t stage, const char16_t* vendor, const char16_t* packageName,
    const char16_t* language, const char16_t* userKey, const char16_t* requestorPackageVersion,
    const char16_t* downloadFolder, int32_t selector, char16_t* path, uint32_t pathChars,
    char16_t* offeredVersion, uint32_t offeredVersionChars, uint32_t* httpStatus,
    QuorlProgressCallback progress, void* userData) {
    // Both output buffers must exist with room for a terminator. A null httpStatus is rejected
    // later in Download, after the buffers have been emptied.
    if (!offeredVersion || offeredVersionChars == 0 || !path || pathChars == 0) return 0;
    try {
        // Emptying the buffers first means every later return of 0 leaves empty text in them,
        // including the selector error.
        offeredVersion[0] = u'\0';
        path[0] = u'\0';
        if (selector != QUORL_SELECT_NEXT && selector != QUORL_SELECT_FULL_ONLY) {
            // Clearing before recording makes the selector error this call's first cause, so
            // RecordQuorlFailure does not drop it.
            ForgetQuorlFailure();
            // (snprintf: std::to_string would export a symbol of the standard library from here)
            char text[64];
            std::snprintf(text, sizeof text, "unknown package selector %d", static_cast<int>(selector));
            RecordQuorlFailure(QUORL_FAILURE_OTHER, {}, text);
            return 0;
        }
        const auto parameters = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                                packageName, language, userKey, requestorPackageVersion);
        PackageChoice choice;
        // choice carries the selector and the size of the offered-version buffer into
        // HttpDownload.
        choice.fullOnly = selector == QUORL_SELECT_FULL_ONLY;
        choice.versionChars = offeredVersionChars;
        const OfferedVersionBuffer offered{offeredVersion, offeredVersionChars};
        // An empty proxy server means a direct connection. Otherwise the settings use an
        // authenticate value of 0 and no additional text.
        if (ExportText(proxyServer).empty())
            return Download(parameters, nullptr, downloadFolder, path, pathChars, httpStatus, progress,
                            userData, &choice, offered);
        const auto proxy = Proxy(proxyServer, proxyPort, 0, nullptr, userName, password);
        return Download(parameters, &proxy, downloadFolder, path, pathChars, httpStatus, progress, userData,
                        &choice, offered);
    } catch (...) {
        return 0;
    }
}

QUORL_API int32_t QuorlLastFailure(QuorlFailureInfo* info) {
    // The caller sets size to the size of the structure it holds; a smaller structure is rejected
    // so the writes below stay inside it.
    if (!info || info->size < sizeof(QuorlFailureInfo)) return 0;
    try {
        const QuorlFailure failure = LastQuorlFailure();
        info->kind = failure.kind;
        info->httpStatus = failure.httpStatus;
        info->retryAfterSeconds = failure.retryAfterSeconds;
        WriteBuffer(info->target, QUORL_FAILURE_TEXT_CHARS, failure.target);
        WriteBuffer(info->text, QUORL_FAILURE_TEXT_CHARS, failure.text);
        // All fields are written either way, so after a success the kind is NONE, the statuses are
        // 0 and the texts are empty; only a recorded failure returns 1.
        return failure.kind == QUORL_FAILURE_NONE ? 0 : 1;
    } catch (...) {
        info->kind = QUORL_FAILURE_NONE;
        return 0;
    }
}

QUORL_API int32_t QuorlLastTransferFailure(int32_t* kind, uint32_t* httpStatus, char16_t* target,
                                           uint32_t targetChars, char16_t* detail, uint32_t detailChars) {
    // All six outputs are required and both text buffers need room for a terminator.
    if (!kind || !httpStatus || !target || targetChars == 0 || !detail || detailChars == 0) return 0;
    try {
        const zavro::http::TransferFailure failure = zavro::http::LastTransferFailure();
        *kind = static_cast<int32_t>(failure.kind);
        *httpStatus = failure.status;
        WriteBuffer(target, targetChars, failure.target);
        WriteBuffer(
            detail, detailChars,
            failure.kind == zavro::http::TransferFailureKind::HttpStatus ? failure.reason : failure.detail);
        return failure.kind == zavro::http::TransferFailureKind::None ? 0 : 1;
    } catch (...) {
        *kind = QUORL_FAILURE_NONE;
        return 0;
    }
}

}  // extern "C"
