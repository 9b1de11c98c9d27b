/*
 * Wraps one libcurl easy handle, driven through a multi handle, as a blocking request API. The
 * expected order is: Open creates the handles and sets the proxy, OpenRequest sets the URL and the
 * options, RequestRange optionally adds a resume, and then SendRequest, ReceiveResponse, the Query
 * calls and ReadData each run Pump until their own condition holds. The header callback tracks
 * which response head is final. The body callback fills m_pending, which is read from m_offset and
 * pauses the transfer when full. Every public call ends in Succeed or Fail, which store the
 * layer's error code both in m_lastError and as the platform's last error.
 */
#include "http/CurlSession.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "http/CurlErrorMap.h"
#include "http/HttpErrors.h"
#include "platform/LastError.h"
#include "platform/TestSwitches.h"
#include "platform/TrustedPath.h"

namespace zavro::http {

namespace {

constexpr const char* kUserAgent = "Caldorn";
constexpr long kReceiveBufferBytes = 64 * 1024;
// Received body bytes held before the transfer is paused until the reader catches up.
constexpr size_t kPendingCapacity = 128 * 1024;
// Body bytes of a refused request that are read (and dropped) so its connection can be reused.
constexpr size_t kDrainLimit = 1024 * 1024;
constexpr long kMaxRedirects = 10;
// Pump never waits on the sockets longer than this, so the idle check and the loop's exit
// conditions are revisited at least once a second.
constexpr int kPollMilliseconds = 1000;
constexpr auto kIdleCheckInterval = std::chrono::seconds(1);

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsRedirect(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// "HTTP/1.1 404 Not Found\r\n" gives "Not Found": the words after the status code, printable
// ASCII only, as they are shown to the user.
std::string StatusLineReason(std::string_view line) {
    // In "HTTP/1.1 404 Not Found\r\n" the first space follows the version and the second follows
    // the code. "HTTP/1.1 200\r\n" has no second space and gives an empty reason.
    const size_t code = line.find(' ');
    if (code == std::string_view::npos) return {};
    const size_t reason = line.find(' ', code + 1);
    if (reason == std::string_view::npos) return {};
    std::string text;
    for (char c : line.substr(reason + 1)) {
        if (c == '\r' || c == '\n') break;
        // Characters outside printable ASCII are dropped rather than replaced, and the reason is
        // cut at 64 characters.
        if (c >= 0x20 && c < 0x7F && text.size() < 64) text += c;
    }
    return text;
}

void InitCurlOnce() {
    static std::once_flag once;
    // curl_global_init runs once per process, however many sessions open or on which threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

constexpr long kBaseSeconds = 120;
constexpr uint64_t kSlowestLineBytesPerSecond = 4096;
// When the size is unknown the whole transfer may take six hours.
constexpr long kUnknownSizeSeconds = 6 * 60 * 60;

// A positive number of seconds from a test switch.
std::optional<long> SecondsFromTestSwitch(const char* name) {
    const std::optional<std::string> text = platform::TestSwitch(name);
    if (!text) return std::nullopt;
    char* end = nullptr;
    const long seconds = std::strtol(text->c_str(), &end, 10);
    // The whole text must be decimal digits and above zero, so "30s" and "0" are ignored.
    if (end == text->c_str() || *end != '\0' || seconds <= 0) return std::nullopt;
    return seconds;
}

}  // namespace

SessionTimeouts TimeoutsFor(uint64_t expectedBytes) {
    SessionTimeouts timeouts;
    timeouts.totalSeconds =
        expectedBytes == 0 ? kUnknownSizeSeconds
                           : kBaseSeconds + static_cast<long>(std::min<uint64_t>(
                                                expectedBytes / kSlowestLineBytesPerSecond, LONG_MAX / 2));
    // The test switches are read after the computed value is set, so they take precedence over it.
    if (auto stall = SecondsFromTestSwitch("ZAVRO_HTTP_STALL_SECONDS")) timeouts.stallSeconds = *stall;
    if (auto total = SecondsFromTestSwitch("ZAVRO_HTTP_TIMEOUT_SECONDS")) timeouts.totalSeconds = *total;
    return timeouts;
}

CurlSession::~CurlSession() {
    // The easy handle leaves the multi handle before either of them is cleaned up.
    StopTransfer();
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_multi) curl_multi_cleanup(m_multi);
    if (m_url) curl_url_cleanup(m_url);
    curl_slist_free_all(m_extraHeaders);
}

bool CurlSession::Succeed() {
    m_lastError = 0;
    platform::SetLastError(0);
    return true;
}

// Returning false lets every public call end with `return Fail(code)`.
bool CurlSession::Fail(uint32_t error) {
    m_lastError = error;
    platform::SetLastError(error);
    return false;
}

bool CurlSession::RequestRange(uint64_t offset, const std::string& validator) {
    // Header values come from a server; a line break in one would add a header of its making.
    if (validator.find_first_of("\r\n") != std::string::npos) return Fail(ERROR_HTTP_INTERNAL_ERROR);
    // An open range such as "500-" asks for everything from byte 500 onward. Because of If-Range,
    // a server whose validator no longer matches sends the whole body instead.
    const std::string range = std::to_string(offset) + "-";
    curl_slist* headers = curl_slist_append(nullptr, ("If-Range: " + validator).c_str());
    if (!headers) return Fail(ERROR_HTTP_OUT_OF_MEMORY);
    // The old list is freed only after the new one exists, so a failed allocation leaves the
    // previous headers in place. libcurl keeps a pointer to the list rather than copying it, which
    // is why the list lives in m_extraHeaders until it is replaced or the session is destroyed.
    curl_slist_free_all(m_extraHeaders);
    m_extraHeaders = headers;
    const bool ok = curl_easy_setopt(m_easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK &&
                    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_extraHeaders) == CURLE_OK;
    return ok ? Succeed() : Fail(ERROR_HTTP_INTERNAL_ERROR);
}

bool CurlSession::Open(const std::string& proxyName) {
    InitCurlOnce();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    m_url = curl_url();
    // A handle created before a failure is still freed by the destructor.
    if (!m_multi || !m_easy || !m_url) return Fail(ERROR_HTTP_OUT_OF_MEMORY);

    bool ok = curl_easy_setopt(m_easy, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
    if (!proxyName.empty()) {
        ok = ok && curl_easy_setopt(m_easy, CURLOPT_PROXY, proxyName.c_str()) == CURLE_OK;
        // A named proxy has no bypass list: not even the environment's no_proxy applies.
        ok = ok && curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "") == CURLE_OK;
    }
    return ok ? Succeed() : Fail(ERROR_HTTP_INTERNAL_ERROR);
}

bool CurlSession::Connect(const std::string& host) {
    if (host.empty()) return Fail(ERROR_HTTP_INVALID_URL);
    // No connection is made here. The host is only checked by parsing a probe URL into m_url,
    // which OpenRequest later replaces.
    const std::string probe = WireUrl(RequestUrl{host, "/", false});
    if (curl_url_set(m_url, CURLUPART_URL, probe.c_str(), 0) != CURLUE_OK)
        return Fail(ERROR_HTTP_INVALID_URL);
    return Succeed();
}

bool CurlSession::OpenRequest(const RequestUrl& url, const SessionTimeouts& timeouts) {
    const std::string wire = WireUrl(url);
    if (curl_url_set(m_url, CURLUPART_URL, wire.c_str(), 0) != CURLUE_OK) return Fail(ERROR_HTTP_INVALID_URL);

    // An https request may only be redirected to https.
    const char* redirectProtocols = url.secure ? "https" : "http,https";
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        // After the first failing option the remaining setopt calls are skipped, and the function
        // reports ERROR_HTTP_INTERNAL_ERROR.
        ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_CURLU, m_url);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
    set(CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
    set(CURLOPT_LOW_SPEED_TIME, timeouts.stallSeconds);
    set(CURLOPT_TIMEOUT, timeouts.totalSeconds);
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &CurlSession::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &CurlSession::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // The usual OpenSSL override of the trusted certificates, for private deployments and tests; a
    // root process takes it only from a file no other account can change, or anyone could vouch
    // for the update service.
    if (const char* caFile = std::getenv("SSL_CERT_FILE");
        caFile && *caFile && (::geteuid() != 0 || zavro::platform::IsTrustedPath(caFile))) {
        set(CURLOPT_CAINFO, caFile);
    }
    return ok ? Succeed() : Fail(ERROR_HTTP_INTERNAL_ERROR);
}

void CurlSession::StopTransfer() {
    if (m_inMulti) {
        // Removing the handle abandons any transfer still in progress, and the flag keeps the
        // handle from being removed twice.
        curl_multi_remove_handle(m_multi, m_easy);
        m_inMulti = false;
    }
}

void CurlSession::StartTransfer() {
    if (m_inMulti && !m_done) {
        // Let a refused request finish so that its connection can carry the next one.
        size_t drained = 0;
        // Each round counts the waiting bytes as dropped and marks them read by moving m_offset to
        // the end. Draining stops once more than 1 MiB is gone or the transfer completes.
        Pump([&] {
            drained += Pending();
            m_offset = m_pending.size();
            return drained > kDrainLimit;
        });
    }
    StopTransfer();
    m_done = false;
    m_result = CURLE_OK;
    m_headersDone = false;
    m_blockHasLocation = false;
    m_sawProxyAuthenticate = false;
    m_paused = false;
    m_pending.clear();
    m_offset = 0;
    m_errorBuffer[0] = '\0';
    if (curl_multi_add_handle(m_multi, m_easy) == CURLM_OK) {
        m_inMulti = true;
    } else {
        // A handle that cannot be added is reported as finished with CURLE_OUT_OF_MEMORY, so Pump
        // returns at once and TransferError maps the result.
        m_done = true;
        m_result = CURLE_OUT_OF_MEMORY;
    }
}

void CurlSession::CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        // Messages for other easy handles are consumed and ignored.
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            m_done = true;
            m_result = message->data.result;
        }
    }
}

void CurlSession::Pump(const std::function<bool()>& ready) {
    auto quietSince = std::chrono::steady_clock::now();
    while (!ready() && !m_done) {
        if (m_idleCheck && std::chrono::steady_clock::now() - quietSince >= kIdleCheckInterval) {
            quietSince = std::chrono::steady_clock::now();
            // A false answer from the idle check cancels the transfer. Its result later maps to
            // ERROR_HTTP_OPERATION_CANCELLED.
            if (!m_idleCheck()) {
                StopTransfer();
                m_done = true;
                m_result = CURLE_ABORTED_BY_CALLBACK;
                return;
            }
        }
        // The transfer resumes only after the reader has taken every waiting byte. The loop skips
        // the poll because resuming may deliver held data through OnBody immediately.
        if (m_paused && Pending() == 0) {
            m_paused = false;
            curl_easy_pause(m_easy, CURLPAUSE_CONT);  // may hand over held data at once
            continue;
        }
        int running = 0;
        // A failure of the multi handle itself ends the transfer, and it is reported as out of
        // memory.
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            m_done = true;
            m_result = CURLE_OUT_OF_MEMORY;
            return;
        }
        CollectFinished();
        if (ready() || m_done) return;
        if (m_paused) continue;
        curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
}

// libcurl calls this once per header line of every response it receives, including interim 1xx
// responses and the redirects it follows.
size_t CurlSession::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<CurlSession*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        session->m_blockHasLocation = false;
        session->m_reasonPhrase = StatusLineReason(line);
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(session->m_easy, CURLINFO_RESPONSE_CODE, &code);
        // A redirect that libcurl follows is not the answer yet.
        const bool followed = session->m_blockHasLocation && IsRedirect(code);
        // A 1xx interim answer is not the final head. For example, a 302 carrying Location is
        // followed and does not end the head, while a 302 without Location does.
        if (code >= 200 && !followed) session->m_headersDone = true;
    } else if (StartsWithNoCase(line, "location:")) {
        session->m_blockHasLocation = true;
    } else if (StartsWithNoCase(line, "proxy-authenticate:")) {
        session->m_sawProxyAuthenticate = true;
    }
    // Returning any other count would make libcurl abort the transfer.
    return size * count;
}

size_t CurlSession::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<CurlSession*>(self);
    const size_t length = size * count;
    auto& pending = session->m_pending;
    if (session->m_offset == pending.size()) {
        pending.clear();
        session->m_offset = 0;
    }
    // The already-read prefix is erased to make room. For example, with 100 KiB waiting, 60 KiB of
    // it read and a 64 KiB chunk arriving, 40 + 64 fits within 128 KiB.
    if (pending.size() + length > kPendingCapacity && session->m_offset > 0) {
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(session->m_offset));
        session->m_offset = 0;
    }
    // An empty buffer accepts even a chunk larger than the capacity, so the transfer never stays
    // paused with nothing for the reader to take.
    if (pending.size() + length > kPendingCapacity && !pending.empty()) {
        session->m_paused = true;
        // libcurl keeps this chunk and delivers it again after CURLPAUSE_CONT.
        return CURL_WRITEFUNC_PAUSE;
    }
    pending.insert(pending.end(), data, data + length);
    return length;
}

std::optional<uint64_t> CurlSession::ContentLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return static_cast<uint64_t>(length);
}

BodyHeaders CurlSession::AnswerBodyHeaders() const {
    // The last answer only: a redirect or a proxy's refusal before it says nothing of its body.
    const auto value = [this](const char* name) -> std::optional<std::string> {
        curl_header* header = nullptr;
        // An index of 0 takes the first occurrence of the header, and a request of -1 selects the
        // last response in the chain.
        if (curl_easy_header(m_easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
            return std::nullopt;
        return std::string(header->value);
    };
    BodyHeaders headers;
    headers.entityTag = value("ETag");
    headers.lastModified = value("Last-Modified");
    headers.contentRange = value("Content-Range");
    headers.contentLength = ContentLength();
    return headers;
}

bool CurlSession::RequestSent() const {
    long bytes = 0;
    curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &bytes);
    // The byte count becomes positive once request bytes have been sent.
    return bytes > 0;
}

long CurlSession::TunnelStatus() const {
    long code = 0;
    // This is the status of the proxy's answer to CONNECT, and 0 when no tunnel was used.
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &code);
    return code;
}

bool CurlSession::HasResponseHead() const {
    if (m_headersDone || Pending() > 0) return true;
    // A proxy that refuses the tunnel of an https request answers for the request itself.
    return m_done && TunnelStatus() >= 300;
}

uint32_t CurlSession::TransferError() const {
    // libcurl accepts a connection closed in the middle of the response head; that is no answer.
    const bool noAnswer = !m_headersDone && (m_result == CURLE_OK || IsDroppedConnection(m_result));
    if (noAnswer) {
        long connects = 0;
        curl_easy_getinfo(m_easy, CURLINFO_NUM_CONNECTS, &connects);
        // Zero new connections means the request went over a reused connection. Resending it is
        // then correct.
        if (connects == 0) return ERROR_HTTP_RESEND_REQUEST;  // a kept-alive connection was dropped
    }
    return m_result == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : HttpErrorFromCurl(m_result);
}

uint32_t CurlSession::RetryAfterSeconds() const {
    curl_off_t seconds = 0;
    if (curl_easy_getinfo(m_easy, CURLINFO_RETRY_AFTER, &seconds) != CURLE_OK || seconds <= 0) return 0;
    // Values above UINT32_MAX are clamped to UINT32_MAX, and zero means the answer gave no
    // Retry-After.
    return seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

bool CurlSession::ConnectionRefused() const {
    long osError = 0;
    return curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError == ECONNREFUSED;
}

bool CurlSession::SendRequest() {
    StartTransfer();
    Pump([this] { return RequestSent() || HasResponseHead(); });
    // A response head also counts as success, which covers a proxy that refuses the tunnel before
    // the request was ever sent.
    if (RequestSent() || HasResponseHead()) return Succeed();
    return Fail(TransferError());
}

bool CurlSession::ReceiveResponse() {
    Pump([this] { return HasResponseHead(); });
    return HasResponseHead() ? Succeed() : Fail(TransferError());
}

bool CurlSession::QueryStatusCode(uint32_t& status) {
    // A proxy's refusal of the tunnel, such as 407, is reported as the answer's status.
    if (const long tunnel = TunnelStatus(); tunnel >= 300) {
        status = static_cast<uint32_t>(tunnel);
        return Succeed();
    }
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    if (!HasResponseHead() || code <= 0) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    status = static_cast<uint32_t>(code);
    return Succeed();
}

bool CurlSession::QueryAuthSchemes() {
    long offered = 0;
    curl_easy_getinfo(m_easy, CURLINFO_PROXYAUTH_AVAIL, &offered);
    // Either libcurl's parsed list of offered schemes or a Proxy-Authenticate header seen by
    // OnHeader counts as an offer.
    return (offered != 0 || m_sawProxyAuthenticate) ? Succeed() : Fail(ERROR_HTTP_HEADER_NOT_FOUND);
}

bool CurlSession::SetProxyCredentials(const std::string& userName, const std::string& password) {
    const bool ok =
        curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC)) == CURLE_OK &&
        curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, userName.c_str()) == CURLE_OK &&
        curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, password.c_str()) == CURLE_OK;
    return ok ? Succeed() : Fail(ERROR_HTTP_INTERNAL_ERROR);
}

bool CurlSession::QueryDataAvailable(uint32_t& bytes) {
    Pump([this] { return Pending() > 0; });
    // A transfer that ended cleanly reports zero bytes with success, which marks the end of the
    // body.
    if (Pending() == 0 && m_result != CURLE_OK) return Fail(TransferError());
    bytes = static_cast<uint32_t>(std::min<size_t>(Pending(), UINT32_MAX));
    return Succeed();
}

bool CurlSession::ReadData(char* buffer, uint32_t maxBytes, uint32_t& bytesRead) {
    bytesRead = 0;
    Pump([this] { return Pending() > 0; });
    // At the end of the body the call succeeds with bytesRead 0.
    if (Pending() == 0) return m_result == CURLE_OK ? Succeed() : Fail(TransferError());
    const size_t n = std::min<size_t>(Pending(), maxBytes);
    std::memcpy(buffer, m_pending.data() + m_offset, n);
    // Advancing m_offset marks the bytes as read. OnBody reclaims that space, and Pump resumes a
    // paused transfer once nothing is left waiting.
    m_offset += n;
    bytesRead = static_cast<uint32_t>(n);
    return Succeed();
}

}  // namespace zavro::http
