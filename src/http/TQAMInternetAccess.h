#pragma once
// The HTTP access layer: one synchronous GET, either into memory (text mode, at most 32,767
// bytes) or streamed into a file, optionally through a proxy with basic authentication.
// Every step is reported through the callback object's logging method, which can also follow
// the progress and cancel. Nothing is kept between calls; any thread may call.
//
// The status value receives the HTTP status of the last response (0 when none arrived), 503
// when reading the body failed, and the status plus 10000 when the callback cancelled.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "http/TransferOptions.h"

namespace TQAMInternetAccess {

class ITQAMInternetAccessCB {
public:
    virtual ~ITQAMInternetAccessCB() = default;

    // Called after every chunk with the body bytes received so far, and about once a second
    // with the same count while the body is awaited and nothing arrives; false cancels.
    virtual bool TQAMInternetAccessCBHandler(uint32_t totalBytes) = 0;

    // printf-style. Every URL or path handed over as an argument has its "%" doubled, because
    // implementations may treat the formatted text as a format once more.
    virtual void LogMessage(int32_t level, const char* system, const char* context, const char* format, ...)
        __attribute__((format(printf, 5, 6))) = 0;
};

// Text mode: the body (cut at its first zero byte, at most 32,767 bytes, every "%" removed)
// replaces result; an empty body leaves result as it was.
bool TQPostURLReadResult(const std::string& url, const InternetProxySettings* proxySettings,
                         ITQAMInternetAccessCB* callback, std::string& result, uint32_t* status);

// As above, with the text converted to UTF-16.
bool TQPostURLReadResult(const std::string& url, const InternetProxySettings* proxySettings,
                         ITQAMInternetAccessCB* callback, std::u16string& result, uint32_t* status);

// File mode: the body is written to filePath (created or emptied; never through a symbolic
// link, never into anything but a regular file). A cancelled download deletes the file; a failed
// read leaves what was written. options may limit the body's size and ask for a new file.
bool TQPostURLSaveToFile(const std::string& url, const InternetProxySettings* proxySettings,
                         const std::string& filePath, ITQAMInternetAccessCB* callback, uint32_t* status,
                         const zavro::http::TransferOptions& options = {});

}  // namespace TQAMInternetAccess

// The routine behind the entry points; an empty filePath selects text mode. Text mode stops
// reading once it holds all it keeps (32,767 bytes or a zero byte).
bool TQInternetAccess(const std::string& url, const InternetProxySettings* proxySettings,
                      const std::string& filePath, TQAMInternetAccess::ITQAMInternetAccessCB* callback,
                      std::string& result, uint32_t* status,
                      const zavro::http::TransferOptions& options = {});
