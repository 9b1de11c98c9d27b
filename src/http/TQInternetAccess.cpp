#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "http/CurlErrorMap.h"
#include "http/CurlSession.h"
#include "http/DownloadFile.h"
#include "http/HttpErrors.h"
#include "http/HttpLog.h"
#include "http/RequestUrl.h"
#include "http/TQAMInternetAccess.h"
#include "http/TextBody.h"
#include "http/TransferFailure.h"
#include "http/TransferOptions.h"
#include "log/ClientLog.h"
#include "platform/LastError.h"

using TQAMInternetAccess::ITQAMInternetAccessCB;
using zavro::http::CurlSession;

namespace {

constexpr const char* kContext = "TQInternetAccess";
constexpr size_t kChunkBufferBytes = 32768;
constexpr uint32_t kMaxReadBytes = 32767;
constexpr uint32_t kCancelledOffset = 10000;
constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusPartialContent = 206;
constexpr uint32_t kStatusRangeNotSatisfiable = 416;
constexpr uint32_t kStatusProxyAuthRequired = 407;
constexpr uint32_t kStatusServiceUnavailable = 503;
// A dropped kept-alive connection is worth a fresh attempt, but never an endless loop.
constexpr int kMaxResends = 3;

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

int AsInt(uint32_t value) {
    return static_cast<int>(value);
}

// Whom a failed request was talking to, for the cause the user is told.
struct RequestPeer {
    std::string host;      // the name to resolve: the proxy's, else the service's
    std::string hostPort;  // where the connection goes, with the port
    std::string url;       // the address asked for
};

// "host:port" or "[v6]:port" split off its port; the whole text when it names none.
std::string WithoutPort(const std::string& hostPort) {
    if (!hostPort.empty() && hostPort.front() == '[') {
        const size_t close = hostPort.find(']');
        return close == std::string::npos ? hostPort : hostPort.substr(0, close + 1);
    }
    const size_t colon = hostPort.rfind(':');
    return colon == std::string::npos ? hostPort : hostPort.substr(0, colon);
}

RequestPeer PeerOf(const std::string& url, const zavro::http::RequestUrl& parts,
                   const std::string& proxyName) {
    // libcurl's default ports: a proxy without one listens on 1080.
    const std::string& name = proxyName.empty() ? parts.host : proxyName;
    const std::string defaultPort = !proxyName.empty() ? "1080" : parts.secure ? "443" : "80";
    RequestPeer peer;
    peer.host = WithoutPort(name);
    peer.hostPort = peer.host == name ? name + ":" + defaultPort : name;
    peer.url = url;
    return peer;
}

void RecordFailedTransfer(const CurlSession& session, const RequestPeer& peer) {
    using zavro::http::TransferFailureKind;
    zavro::http::TransferFailure failure;
    failure.kind = zavro::http::TransferFailureKindOf(session.LastError(), session.ConnectionRefused());
    const bool aboutTheConnection = failure.kind == TransferFailureKind::ConnectionRefused ||
                                    failure.kind == TransferFailureKind::CannotConnect;
    failure.target = aboutTheConnection ? peer.hostPort : peer.host;
    failure.detail = session.ErrorDetail();
    if (failure.detail.empty()) failure.detail = zavro::http::DescribeHttpError(session.LastError());
    zavro::http::RecordTransferFailure(std::move(failure));
}

void RecordFailedStatus(const CurlSession& session, uint32_t status, const RequestPeer& peer) {
    zavro::http::TransferFailure failure;
    failure.kind = zavro::http::TransferFailureKind::HttpStatus;
    failure.target = peer.url;
    failure.status = status;
    failure.reason = session.ReasonPhrase();
    failure.retryAfterSeconds = session.RetryAfterSeconds();
    zavro::http::RecordTransferFailure(std::move(failure));
}

// The reason of a failed transfer in plain words, with libcurl's own detail when it has one.
void LogTransferFailure(const CurlSession& session, ITQAMInternetAccessCB* callback) {
    const std::string detail = zavro::http::DoublePercent(session.ErrorDetail());
    const char* reason = zavro::http::DescribeHttpError(session.LastError());
    if (detail.empty()) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext, "The request failed: %s.", reason);
    } else {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext, "The request failed: %s (%s).", reason, detail.c_str());
    }
}

std::string ProxyName(const InternetProxySettings* proxy, ITQAMInternetAccessCB* callback) {
    if (!proxy) {
        HTTP_LOG(callback, LOG_LEVEL_VERBOSE, kContext, "No ProxySettings Proxy is not enabled.");
        return {};
    }
    if (!proxy->Enabled) return {};
    std::string name = proxy->Port.empty() ? proxy->Address : proxy->Address + ":" + proxy->Port;
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "Proxy is enabled, using server name (%s).", name.c_str());
    return name;
}

// Handles a proxy's demand for authentication; false when this pass cannot go on.
bool AnswerProxyAuthentication(CurlSession& session, const InternetProxySettings* proxy,
                               ITQAMInternetAccessCB* callback) {
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
             "Received HTTP_STATUS_PROXY_AUTH_REQ response to WinHttpQueryHeaders. The proxy requires "
             "authentication. Sending credentials.");
    if (!session.QueryAuthSchemes()) {
        HTTP_LOG(
            callback, LOG_LEVEL_ERROR, kContext,
            "GetLastError = [%d] calling WinHttpQueryAuthSchemes during Proxy Authentication processing.",
            AsInt(session.LastError()));
        return false;
    }
    if (!proxy) return true;  // resent once as it is
    if (proxy->Enabled) {
        if (!session.SetProxyCredentials(proxy->UserName, proxy->Password)) {
            HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                     "WinHttpSetCredentials failed GetLastError returned [%d].", AsInt(session.LastError()));
            return false;
        }
        return true;
    }
    HTTP_LOG(
        callback, LOG_LEVEL_ERROR, kContext,
        "Proxy server requested authentication and the Proxy is not enabled in the configuration settings.");
    HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext, "Unable to send the user credentials to the Web service.");
    return true;
}

// Sends the request until it has a final answer. True only for status 200, or 206 when a part
// of the body was asked for.
bool RunRequestLoop(CurlSession& session, const InternetProxySettings* proxy, ITQAMInternetAccessCB* callback,
                    const RequestPeer& peer, bool partRequested, uint32_t& status) {
    uint32_t previousStatus = 0;
    int resends = 0;
    for (;;) {
        bool passOk = session.SendRequest();
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                 "WinHttpSendRequest returned [%s] GetLastError returned [%d].", BoolText(passOk),
                 AsInt(session.LastError()));
        if (passOk) {
            passOk = session.ReceiveResponse();
            HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                     "WinHttpReceiveResponse returned [%s] GetLastError returned [%d].", BoolText(passOk),
                     AsInt(session.LastError()));
        }
        if (!passOk) {
            if (session.LastError() == zavro::http::ERROR_HTTP_RESEND_REQUEST && resends < kMaxResends) {
                ++resends;
                HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                         "error = ERROR_WINHTTP_RESEND_REQUEST, so resending request...");
                continue;
            }
            HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                     "A WinHttp* call returned an error, GetLastError returned [%d].",
                     AsInt(session.LastError()));
            LogTransferFailure(session, callback);
            RecordFailedTransfer(session, peer);
        }

        uint32_t statusCode = 0;
        bool done = false;
        bool success = false;
        if (passOk) {
            const bool queried = session.QueryStatusCode(statusCode);
            HTTP_LOG(callback, LOG_LEVEL_VERBOSE, kContext, "WinHttpQueryHeaders returned [%s].",
                     BoolText(queried));
            if (!queried) {
                HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                         "WinHttpQueryHeaders returned status [%d], GetLastError = [%d] ", AsInt(statusCode),
                         AsInt(session.LastError()));
                passOk = false;
            } else if (statusCode == kStatusOk) {
                HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                         "Received HTTP_STATUS_OK response to WinHttpQueryHeaders.");
                done = success = true;
            } else if (statusCode == kStatusPartialContent && partRequested) {
                HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                         "Received HTTP_STATUS_PARTIAL_CONTENT response to WinHttpQueryHeaders.");
                done = success = true;
            } else if (statusCode == kStatusProxyAuthRequired) {
                passOk = AnswerProxyAuthentication(session, proxy, callback);
                if (previousStatus == kStatusProxyAuthRequired || !passOk) {
                    HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                             "Authentication to proxy server failed, exiting.");
                    done = true;
                }
            } else if (statusCode == kStatusServiceUnavailable) {
                HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                         "Received HTTP_STATUS_SERVICE_UNAVAIL response to WinHttpQueryHeaders.");
                done = true;
            } else {
                HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                         "Status code [%d] returned from WinHttpQueryHeaders while reading response from web "
                         "service.",
                         AsInt(statusCode));
                done = true;
            }
        }
        previousStatus = statusCode;
        status = statusCode;
        if (done && !success && statusCode != 0) RecordFailedStatus(session, statusCode, peer);
        if (done || !passOk) return success;
    }
}

// A descriptor closed on every early return; the normal end closes it itself, checked.
struct OwnedDescriptor {
    int fd = -1;
    ~OwnedDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

// Opens the file this answer's bytes go to: the caller's, holding the first offset bytes of the
// body, or the file at filePath opened here (owned then). -1 when it cannot be used; the reason
// is logged, and a caller's file that lost bytes is reported for a fetch of the whole body.
int PrepareBodyFile(const std::string& filePath, const std::string& logPath, uint64_t offset,
                    const zavro::http::TransferOptions& options, ITQAMInternetAccessCB* callback,
                    OwnedDescriptor& owned) {
    int fd = -1;
    if (options.fileDescriptor < 0) {
        owned.fd = zavro::http::OpenDownloadFile(filePath, options.createNew);
        fd = owned.fd;
    } else {
        switch (zavro::http::KeepDownloadPrefix(options.fileDescriptor, offset)) {
            case zavro::http::KeptPrefix::Kept:
                fd = options.fileDescriptor;
                break;
            case zavro::http::KeptPrefix::Shorter:
                HTTP_LOG(
                    callback, LOG_LEVEL_ERROR, kContext,
                    "The download file <%s> holds %lld bytes, not the %llu the rest of the body follows; "
                    "nothing is added to it.",
                    logPath.c_str(),
                    static_cast<long long>(zavro::http::DownloadFileSize(options.fileDescriptor)),
                    static_cast<unsigned long long>(offset));
                if (options.report) options.report->fileLostBytes = true;
                return -1;
            case zavro::http::KeptPrefix::Failed:
                break;
        }
    }
    if (fd >= 0) return fd;
    const int openErrno = errno;
    const uint32_t error = zavro::platform::ErrorFromErrno(openErrno);
    zavro::platform::SetLastError(error);
    HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
             "Open of download file <%s> failed with error [%d]. Download not performed.", logPath.c_str(),
             AsInt(error));
    HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext, "The download file could not be opened: %s.",
             zavro::http::OpenFailureText(openErrno));
    return -1;
}

// Refuses a body that announces more than the caller accepts, before anything is written. A
// continued body adds to the offset bytes the file holds.
bool AnnouncedSizeFits(const CurlSession& session, uint64_t offset, uint64_t maxBytes,
                       ITQAMInternetAccessCB* callback) {
    const std::optional<uint64_t> rest = session.ContentLength();
    if (maxBytes == 0 || !rest) return true;
    const uint64_t announced = offset + *rest;
    if (announced <= maxBytes) return true;
    HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
             "The answer announces %llu bytes, more than the %llu bytes expected. Download not performed.",
             static_cast<unsigned long long>(announced), static_cast<unsigned long long>(maxBytes));
    return false;
}

// Where the bytes of this answer go in the file: after the part of the body it holds already
// (a 206 answer, checked to continue exactly that body), or from the start (a whole body). False
// when a partial answer belongs to another body or range; nothing of it is used then.
bool PlaceBodyInFile(const CurlSession& session, uint32_t status, const std::string& logPath,
                     const zavro::http::TransferOptions& options, ITQAMInternetAccessCB* callback,
                     uint64_t& offset, zavro::http::BodyIdentity& identity) {
    const zavro::http::BodyHeaders headers = session.AnswerBodyHeaders();
    if (status != kStatusPartialContent) {
        offset = 0;
        identity = zavro::http::IdentityOfWholeBody(headers);
        return true;
    }
    const std::string why = zavro::http::CheckContinuation(*options.resumeFrom, headers);
    if (!why.empty()) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "The partial answer does not continue the download <%s>: %s. Nothing of it is used.",
                 logPath.c_str(), zavro::http::DoublePercent(why).c_str());
        return false;
    }
    offset = options.resumeFrom->offset;
    identity = options.resumeFrom->identity;
    return true;
}

// Reads the body of a 200 answer (or of a 206 answer to a request for the rest of a body) into
// the file (file mode) or the result text.
bool ReadBody(CurlSession& session, const std::string& filePath, const std::string& logPath,
              const zavro::http::TransferOptions& options, ITQAMInternetAccessCB* callback,
              const RequestPeer& peer, std::string& result, uint32_t& status) {
    std::vector<char> chunk(kChunkBufferBytes);
    const bool fileMode = !filePath.empty();
    uint64_t offset = 0;  // body bytes the file holds before this answer's
    zavro::http::BodyIdentity identity;
    if (fileMode && !PlaceBodyInFile(session, status, logPath, options, callback, offset, identity)) {
        if (options.report) options.report->continuationRefused = true;
        return false;
    }
    uint32_t total = 0;
    // The caller hears of the whole body, a continued one included.
    const auto received = [&] { return static_cast<uint32_t>(offset + total); };
    bool cancelled = false;
    // A line that stays quiet still asks the callback now and then, so that a cancel is
    // honoured without waiting for the next byte.
    struct IdleCheckScope {
        CurlSession& session;
        ~IdleCheckScope() { session.SetIdleCheck(nullptr); }
    } idleCheckScope{session};
    if (callback) {
        session.SetIdleCheck([&] { return callback->TQAMInternetAccessCBHandler(received()); });
    }
    uint32_t available = 0;
    if (session.QueryDataAvailable(available)) {
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                 "WinHttpQueryDataAvailable returned [%d] bytes available to read.", AsInt(available));
    }

    // Text mode keeps at most TextBody::kMaxBytes, so a longer body is not worth reading.
    const uint64_t maxBytes = fileMode ? options.maxBodyBytes : 0;
    if (!AnnouncedSizeFits(session, offset, maxBytes, callback)) {
        status = kStatusServiceUnavailable;
        return false;
    }

    OwnedDescriptor ownedFile;
    int file = -1;
    if (fileMode) {
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "Reading the data into file <%s>.", logPath.c_str());
        file = PrepareBodyFile(filePath, logPath, offset, options, callback, ownedFile);
        if (file < 0) return false;
        if (options.report) {
            options.report->identity = identity;
            options.report->fileBytes = offset;
        }
        if (options.onBodyStart) options.onBodyStart(offset);
    }

    bool ok = true;
    zavro::http::TextBody text;
    // The read noticed the cancel or the progress callback asked for it: the same stop either way.
    const auto stopCancelled = [&] {
        cancelled = true;
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                 "Progress call back indicated cancel download. Stopping download.");
        status += kCancelledOffset;
        ok = false;
    };
    // A write or close that failed would leave a damaged file behind a reported success. It ends
    // the download whatever else went wrong, so that the file's own cause is never hidden.
    bool fileFailed = false;
    const auto failFile = [&](int fileErrno) {
        fileFailed = true;
        ok = false;
        const uint32_t error = zavro::platform::ErrorFromErrno(fileErrno);
        zavro::platform::SetLastError(error);
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "Write to download file <%s> failed with error [%d] (%s). Download not completed "
                 "successfully.",
                 logPath.c_str(), AsInt(error), std::strerror(fileErrno));
        zavro::http::RecordFileFailure(filePath, std::strerror(fileErrno));
        if (options.report) options.report->connectionDropped = false;
    };
    for (;;) {
        uint32_t bytesRead = 0;
        if (!session.ReadData(chunk.data(), kMaxReadBytes, bytesRead)) {
            if (session.LastError() == zavro::http::ERROR_HTTP_OPERATION_CANCELLED) {
                stopCancelled();
                break;
            }
            HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                     "WinHttpReadData() error <%d>. Download not completed successfully.",
                     AsInt(session.LastError()));
            if (options.report && session.LastError() == zavro::http::ERROR_HTTP_CONNECTION_ERROR)
                options.report->connectionDropped = true;
            LogTransferFailure(session, callback);
            RecordFailedTransfer(session, peer);
            status = kStatusServiceUnavailable;
            ok = false;
            break;
        }
        if (bytesRead == 0) break;
        if (maxBytes > 0 && offset + total + uint64_t{bytesRead} > maxBytes) {
            // Stopped before the excess is written: a server cannot fill the disk.
            HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                     "The answer is larger than the %llu bytes expected. Download stopped after %llu bytes.",
                     static_cast<unsigned long long>(maxBytes),
                     static_cast<unsigned long long>(offset + total));
            status = kStatusServiceUnavailable;
            ok = false;
            break;
        }
        if (file >= 0) {
            // Only bytes the file took count, and only they are handed on.
            size_t written = 0;
            const bool wrote = zavro::http::WriteDownloadBytes(file, chunk.data(), bytesRead, written);
            const int writeErrno = errno;
            if (written > 0 && options.onBodyWritten) options.onBodyWritten(chunk.data(), written);
            total += static_cast<uint32_t>(written);
            if (!wrote) {
                failFile(writeErrno);
                break;
            }
        } else {
            text.Append(chunk.data(), bytesRead);
            total += bytesRead;
        }
        if (callback && !callback->TQAMInternetAccessCBHandler(received())) {
            stopCancelled();
            break;
        }
        // Text mode has all it keeps: the rest of the body is not read at all.
        if (file < 0 && text.complete()) break;
    }

    if (file >= 0) {
        // A file opened here is closed here; the caller's stays open for the caller to finish.
        if (ownedFile.fd >= 0 && ::close(ownedFile.Release()) != 0 && !fileFailed) failFile(errno);
        HTTP_LOG(callback, LOG_LEVEL_VERBOSE, kContext, "Closed download file, [%d] total bytes downloaded.",
                 AsInt(total));
        if (options.report) options.report->fileBytes = offset + total;
    }
    if (!text.empty()) {
        result = text.TakeWithoutPercent();
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "Returning buffer data (%s).", result.c_str());
    }
    if (cancelled) {
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                 "Progress call back indicated cancel download. Deleting partial download file <%s>.",
                 logPath.c_str());
        if (fileMode) std::remove(filePath.c_str());
    }
    return ok;
}

bool RunRequest(const std::string& url, const std::string& logUrl, const std::string& proxyName,
                const InternetProxySettings* proxy, const std::string& filePath,
                const zavro::http::TransferOptions& options, ITQAMInternetAccessCB* callback,
                std::string& result, uint32_t& status) {
    CurlSession session;
    if (!session.Open(proxyName)) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "WinHttpOpen failed error [%d]. Proxy server name is (%s). Returning false.",
                 AsInt(session.LastError()), proxyName.c_str());
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "Leaving TQInternetAccess after WinHttpOpen returning false.");
        return false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
             "WinHttpOpen returned valid handle, checking request url <%s>.", logUrl.c_str());

    const auto parts = zavro::http::SplitRequestUrl(url);
    if (!parts) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "Invalid RequestURL (%s) unable to retrieve server name.", logUrl.c_str());
        return false;
    }
    if (!session.Connect(parts->host)) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "WinHttpConnect to <%s> failed error [%d]. Request not performed.", parts->host.c_str(),
                 AsInt(session.LastError()));
        HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext,
                 "Leaving TQInternetAccess after WinHttpConnect returning false.");
        return false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "WinHttpConnect to <%s> successful.", parts->host.c_str());

    const std::string logPath = zavro::http::DoublePercent(parts->path);
    const uint64_t expectedBytes = filePath.empty() ? zavro::http::TextBody::kMaxBytes : options.maxBodyBytes;
    zavro::http::SessionTimeouts timeouts = zavro::http::TimeoutsFor(expectedBytes);
    if (options.maxSeconds > 0) {
        timeouts.connectSeconds = std::min(timeouts.connectSeconds, options.maxSeconds);
        timeouts.totalSeconds = timeouts.totalSeconds > 0
                                    ? std::min(timeouts.totalSeconds, options.maxSeconds)
                                    : options.maxSeconds;
    }
    if (!session.OpenRequest(*parts, timeouts)) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "WinHttpOpenRequest of <%s> failed error [%d]. Request not performed.", logPath.c_str(),
                 AsInt(session.LastError()));
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "Leaving TQInternetAccess after WinHttpOpenRequest returning false.");
        return false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "WinHttpOpenRequest <%s> successful.", logPath.c_str());

    const RequestPeer peer = PeerOf(url, *parts, proxyName);
    if (options.report) {
        options.report->connectionDropped = false;
        options.report->continuationRefused = false;
        options.report->fileLostBytes = false;
    }
    // Only a file the caller keeps open can take the rest of a body: a reopened name could be
    // another file by then.
    const bool partRequested = !filePath.empty() && options.resumeFrom && options.fileDescriptor >= 0;
    if (partRequested) {
        const zavro::http::BodyResumption& resume = *options.resumeFrom;
        if (!session.RequestRange(resume.offset, resume.identity.Validator())) {
            HTTP_LOG(
                callback, LOG_LEVEL_ERROR, kContext,
                "The rest of <%s> from byte %llu could not be asked for, error [%d]. Request not performed.",
                logPath.c_str(), static_cast<unsigned long long>(resume.offset), AsInt(session.LastError()));
            return false;
        }
    }
    if (!RunRequestLoop(session, proxy, callback, peer, partRequested, status)) {
        const uint32_t error = session.LastError();
        if (options.report && (error == zavro::http::ERROR_HTTP_CONNECTION_ERROR ||
                               error == zavro::http::ERROR_HTTP_RESEND_REQUEST))
            options.report->connectionDropped = true;
        if (options.report && partRequested && status == kStatusRangeNotSatisfiable)
            options.report->continuationRefused = true;
        return false;
    }
    return ReadBody(session, filePath, zavro::http::DoublePercent(filePath), options, callback, peer, result,
                    status);
}

}  // namespace

bool TQInternetAccess(const std::string& url, const InternetProxySettings* proxySettings,
                      const std::string& filePath, ITQAMInternetAccessCB* callback, std::string& result,
                      uint32_t* status, const zavro::http::TransferOptions& options) {
    uint32_t localStatus = 0;
    uint32_t& statusValue = status ? *status : localStatus;
    statusValue = 0;
    // Only the last request's failure explains why a call failed.
    zavro::http::ForgetTransferFailure();
    const std::string logUrl = zavro::http::DoublePercent(url);
    bool ok = false;
    try {
        const std::string proxyName = ProxyName(proxySettings, callback);
        ok = RunRequest(url, logUrl, proxyName, proxySettings, filePath, options, callback, result,
                        statusValue);
    } catch (...) {
        HTTP_LOG(callback, LOG_LEVEL_ERROR, kContext,
                 "Caught an exception error [%d] trying to get data from internet. Request not performed.",
                 AsInt(zavro::platform::GetLastError()));
        ok = false;
    }
    HTTP_LOG(callback, LOG_LEVEL_TRACE, kContext, "Leaving TQInternetAccess returning [%s].", BoolText(ok));
    return ok;
}
