/*
 * Repeats a package download until it succeeds, fails in a way a retry cannot help, is cancelled,
 * or runs out of retries. Each attempt goes through TQPostURLSaveToFile with a TransferReport
 * attached. After a dropped connection, a refused continuation or a file that lost bytes, that
 * report decides whether the next attempt asks for the rest from the byte reached or starts again
 * from the beginning. Between attempts, PauseBeforeRetry waits and keeps polling the progress
 * callback so a cancel is seen.
 */
#include "update/ResumedTransfer.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "update/QuorlLog.h"

namespace zavro::update {

namespace {

constexpr const char* kContext = "DownloadQuorlPackage";
// A status at or above this marks a cancel, whether the transfer call set it or the pause below
// did.
constexpr uint32_t kCancelOffset = 10000;
constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusPartialContent = 206;
// The pause before each retry; their number bounds the retries.
constexpr std::chrono::milliseconds kBackOff[] = {
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
// Three pauses allow three retries, so four attempts in all; the log after the last failure says
// it failed 4 times.
constexpr int kMaxRetries = static_cast<int>(std::size(kBackOff));
// How often the progress function is asked during a pause, so that a cancel is not kept waiting.
constexpr std::chrono::milliseconds kCancelPoll(100);

// %llu needs unsigned long long, which uint64_t need not be.
unsigned long long Ull(uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// Waits before a retry; false when the progress function cancelled meanwhile.
bool PauseBeforeRetry(std::chrono::milliseconds pause, uint64_t received,
                      TQAMInternetAccess::ITQAMInternetAccessCB& callback) {
    // The callback is asked before each sleep, and each sleep lasts at most 100 ms, the last one
    // only what remains: a 500 ms pause asks about five times.
    const auto end = std::chrono::steady_clock::now() + pause;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        if (!callback.TQAMInternetAccessCBHandler(static_cast<uint32_t>(received))) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kCancelPoll, end - now));
    }
    return true;
}

// Why the rest of the body cannot be asked for; empty when it can.
std::string WhyNotResumable(const http::TransferReport& report) {
    // The checks run in this order and the first that holds is logged. For example, 300000 bytes
    // of an announced 1000000, with an ETag, gives empty, so the rest is asked for from byte
    // 300000.
    if (report.fileBytes == 0) return "no byte of it had arrived";
    if (report.identity.entityTag.empty() && report.identity.lastModified.empty())
        return "the server named no ETag or Last-Modified for it";
    if (report.identity.length == 0) return "the server did not announce its length";
    if (report.fileBytes >= report.identity.length) return "more bytes had arrived than it announced";
    return {};
}

}  // namespace

bool SaveWithResume(const std::string& url, const std::string& path, int fd, http::TransferOptions options,
                    TQAMInternetAccess::ITQAMInternetAccessCB& callback,
                    const InternetProxySettings* proxySettings, uint32_t* status) {
    uint32_t localStatus = 0;
    // A null status is allowed; results then go to a local that is discarded.
    uint32_t& statusValue = status ? *status : localStatus;
    http::TransferReport report;
    // One report and one descriptor serve every attempt, and the report is read after each
    // failure.
    options.fileDescriptor = fd;
    options.report = &report;
    for (int retry = 1;; ++retry) {
        if (TQAMInternetAccess::TQPostURLSaveToFile(url, proxySettings, path, &callback, &statusValue,
                                                    options)) {
            // The caller asked for the whole file, and has it.
            if (statusValue == kStatusPartialContent) statusValue = kStatusOk;
            return true;
        }
        // A cancelled transfer is never retried.
        if (statusValue >= kCancelOffset) return false;
        // A continuation the server would not give is fetched whole; other failures are final.
        const bool continuationRefused = options.resumeFrom.has_value() && report.continuationRefused;
        const bool fileLostBytes = options.resumeFrom.has_value() && report.fileLostBytes;
        if (!report.connectionDropped && !continuationRefused && !fileLostBytes) return false;
        // retry counts the failed attempts so far; the fourth failure is the one that gives up.
        if (retry > kMaxRetries) {
            QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
                     "The download of <%s> failed %d times in a row; it is given up.", url.c_str(), retry);
            return false;
        }
        // The pauses grow with each retry: 500, 1000, then 2000 ms.
        const std::chrono::milliseconds pause = kBackOff[retry - 1];
        const std::string why = continuationRefused ? std::string("the server did not continue the same file")
                                : fileLostBytes     ? std::string("the file lost bytes the rest would follow")
                                                    : WhyNotResumable(report);
        if (why.empty()) {
            // The next attempt carries the byte reached and the first answer's identity, so the
            // server can refuse if the file is no longer the same.
            options.resumeFrom = http::BodyResumption{report.fileBytes, report.identity};
            QuorlLog(
                LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
                "The connection dropped after %llu of %llu bytes of <%s>; resuming from byte %llu in %lld ms "
                "(retry %d of %d).",
                Ull(report.fileBytes), Ull(report.identity.length), url.c_str(), Ull(report.fileBytes),
                static_cast<long long>(pause.count()), retry, kMaxRetries);
        } else {
            // Without a resumption the next attempt fetches from byte 0, which onBodyStart then
            // announces so that running digests start again.
            options.resumeFrom.reset();
            QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
                     "The download of <%s> stopped after %llu bytes and starts over in %lld ms, because %s "
                     "(retry %d of %d).",
                     url.c_str(), Ull(report.fileBytes), static_cast<long long>(pause.count()), why.c_str(),
                     retry, kMaxRetries);
        }
        if (!PauseBeforeRetry(pause, report.fileBytes, callback)) {
            QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
                     "Progress call back indicated cancel download. Stopping download.");
            // A cancel during a pause marks the last attempt's status in the same way the transfer
            // call marks its own cancel.
            statusValue += kCancelOffset;
            return false;
        }
    }
}

}  // namespace zavro::update
