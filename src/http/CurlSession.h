#pragma once
// One GET over libcurl, driven in the steps the access routine reports: open, connect, open
// the request, send, receive the response head, query the status, read the body in chunks.
// The easy handle lives in a multi handle of its own so that the body can be pulled chunk by
// chunk (memory stays bounded whatever the size) and a resend can reuse a kept-alive
// connection. Every step returns bool; LastError() then tells why, as an HTTP error code.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/BodyResumption.h"
#include "http/RequestUrl.h"

namespace zavro::http {

// How long a peer may hold a request. Connecting (proxy tunnel and TLS handshake included) has
// its own limit. A transfer fails when fewer than lowSpeedBytes arrive per second on average
// over stallSeconds: a stalled or dripping server is given up within a minute, while any line
// that still moves a kilobyte a second carries on. The whole request has an overall limit
// besides, so that a server feeding just above that rate cannot hold the client for ever.
struct SessionTimeouts {
    long connectSeconds = 30;
    long stallSeconds = 60;
    long lowSpeedBytes = 1024;
    long totalSeconds = 0;
};

// The limits for a body of at most expectedBytes (0: unknown). The overall limit is two
// minutes plus the time the body needs at 4 KiB/s (32 kbit/s, slower than any working line),
// and six hours when the size is unknown. Inside a test sandbox the switches
// ZAVRO_HTTP_STALL_SECONDS and ZAVRO_HTTP_TIMEOUT_SECONDS (positive numbers) replace the stall
// window and the overall limit.
SessionTimeouts TimeoutsFor(uint64_t expectedBytes);

class CurlSession {
public:
    CurlSession() = default;
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Empty proxyName: the system's default (the proxy environment variables); otherwise every
    // request goes through that proxy, "host" or "host:port", with no bypass list.
    bool Open(const std::string& proxyName);
    bool Connect(const std::string& host);
    bool OpenRequest(const RequestUrl& url, const SessionTimeouts& timeouts);
    // Asks only for the body from byte offset on, and only while it is still the body validator
    // names (If-Range); otherwise the server sends the whole body. Call after OpenRequest.
    bool RequestRange(uint64_t offset, const std::string& validator);

    bool SendRequest();
    bool ReceiveResponse();
    bool QueryStatusCode(uint32_t& status);
    // Succeeds when the last response offered a proxy authentication scheme.
    bool QueryAuthSchemes();
    // Basic credentials for the proxy, sent from the next request on.
    bool SetProxyCredentials(const std::string& userName, const std::string& password);

    bool QueryDataAvailable(uint32_t& bytes);
    // At most maxBytes of the body; bytesRead 0 means the body has ended.
    bool ReadData(char* buffer, uint32_t maxBytes, uint32_t& bytesRead);

    uint32_t LastError() const { return m_lastError; }
    // libcurl's own words on the last failure of the transfer; empty when it gave none.
    std::string ErrorDetail() const { return m_errorBuffer; }
    // Whether the peer refused the last connection attempt (nothing listens on its port).
    bool ConnectionRefused() const;
    // The reason phrase of the last response's status line ("Not Found"); empty when it had none.
    const std::string& ReasonPhrase() const { return m_reasonPhrase; }
    // The wait the last answer asked for in its Retry-After header, in seconds (a date is counted
    // from now); 0 when it asked for none.
    uint32_t RetryAfterSeconds() const;
    // The body size the answer announced, when it announced one.
    std::optional<uint64_t> ContentLength() const;
    // The headers of the answer that identify its body.
    BodyHeaders AnswerBodyHeaders() const;
    // Asked about once a second while the body is awaited and no byte arrives; false cancels
    // the transfer (the read then fails with ERROR_HTTP_OPERATION_CANCELLED).
    void SetIdleCheck(std::function<bool()> check) { m_idleCheck = std::move(check); }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    bool Succeed();
    bool Fail(uint32_t error);
    void StartTransfer();
    void StopTransfer();
    void Pump(const std::function<bool()>& ready);
    void CollectFinished();
    size_t Pending() const { return m_pending.size() - m_offset; }
    bool RequestSent() const;
    long TunnelStatus() const;
    bool HasResponseHead() const;
    uint32_t TransferError() const;

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    CURLU* m_url = nullptr;
    curl_slist* m_extraHeaders = nullptr;
    bool m_inMulti = false;
    uint32_t m_lastError = 0;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<bool()> m_idleCheck;

    // State of the transfer in flight.
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    bool m_headersDone = false;
    bool m_blockHasLocation = false;
    bool m_sawProxyAuthenticate = false;
    bool m_paused = false;
    std::string m_reasonPhrase;
    std::vector<char> m_pending;  // body bytes received but not read yet
    size_t m_offset = 0;
};

}  // namespace zavro::http
