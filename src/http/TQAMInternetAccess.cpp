/*
 * Checks the arguments of the public entry points and hands them to TQInternetAccess, which
 * performs the request. Text mode passes an empty path, and file mode passes a throwaway result
 * string together with the caller's options. Each URL is logged with every "%" doubled, because
 * the callback's logger may treat the formatted text as a format again.
 */
#include "http/TQAMInternetAccess.h"

#include "http/HttpLog.h"
#include "http/RequestUrl.h"
#include "log/ClientLog.h"
#include "platform/Utf.h"

namespace TQAMInternetAccess {

namespace {
constexpr const char* kReadContext = "TQAMInternetAccess::TQPostURLReadResult";
constexpr const char* kSaveContext = "TQAMInternetAccess::TQPostURLSaveToFile";
}  // namespace

bool TQPostURLReadResult(const std::string& url, const InternetProxySettings* proxySettings,
                         ITQAMInternetAccessCB* callback, std::string& result, uint32_t* status) {
    // Failing here returns false without touching result or status.
    if (url.empty()) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kReadContext,
                 "Request URL is empty. Unable to request data from internet server.");
        return false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kReadContext, "TQPostURLReadResult Request URL is (%s).",
             zavro::http::DoublePercent(url).c_str());
    return TQInternetAccess(url, proxySettings, std::string(), callback, result, status);
}

bool TQPostURLReadResult(const std::string& url, const InternetProxySettings* proxySettings,
                         ITQAMInternetAccessCB* callback, std::u16string& result, uint32_t* status) {
    std::string narrow;
    const bool ok = TQPostURLReadResult(url, proxySettings, callback, narrow, status);
    // The text is UTF-8 on this platform; an empty body leaves the result as it was.
    if (!narrow.empty()) result = zavro::platform::Utf8ToUtf16(narrow);
    return ok;
}

bool TQPostURLSaveToFile(const std::string& url, const InternetProxySettings* proxySettings,
                         const std::string& filePath, ITQAMInternetAccessCB* callback, uint32_t* status,
                         const zavro::http::TransferOptions& options) {
    // An empty path would select text mode in TQInternetAccess, so file mode refuses it before any
    // request is made.
    if (filePath.empty()) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kSaveContext,
                 "Download path is empty. Unable to request data from internet server.");
        return false;
    }
    if (url.empty()) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kSaveContext,
                 "Request URL is empty. Cannot request data from internet server.");
        return false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kSaveContext, "TQPostURLSaveToFile Request URL is (%s).",
             zavro::http::DoublePercent(url).c_str());
    // TQInternetAccess fills result only in text mode, but file mode still needs a string to hand
    // over, and this one is discarded.
    std::string unused;
    return TQInternetAccess(url, proxySettings, filePath, callback, unused, status, options);
}

}  // namespace TQAMInternetAccess
