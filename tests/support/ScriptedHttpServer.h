#pragma once
// Our own small HTTP server on loopback for what a real server cannot be made to do on demand:
// chosen statuses (503, 407 twice), a body cut short, a zero byte, a slow or stalled body, a
// kept-alive connection closed under the next request. Responses are scripted per request path;
// every request is recorded (request line, headers, connection) for the test to check. It also
// serves as a proxy endpoint: absolute-form targets and CONNECT are recorded and answered the same.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zavro::test {

struct ScriptedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Content-Length to announce; the body's size when not given. A larger value with
    // closeAfterBody makes a body that ends early.
    std::optional<size_t> contentLength;
    bool keepAlive = false;       // otherwise "Connection: close" and the connection is closed
    size_t chunkBytes = 0;        // send the body in pieces of this size (0: at once)
    int chunkDelayMs = 0;         // pause before each piece
    bool stallAfterBody = false;  // then keep the connection open, silent, until the server stops
    bool endlessBody = false;     // send the body again and again until the client goes away
    bool announceLength = true;   // false: no Content-Length; the body ends with the connection
    // Bytes sent instead of a formed response, after which the connection is closed.
    std::optional<std::string> raw;
    // Run on the server's thread once the request is in and before any byte of the answer goes
    // out: something the test makes happen at exactly that point of the client's transfer.
    std::function<void()> beforeAnswer;

    static ScriptedResponse Status(int status, std::string body = {});
    // 407 with "Proxy-Authenticate: Basic realm=...".
    static ScriptedResponse ProxyAuthRequired(bool keepAlive = false);
};

struct RecordedRequest {
    int connection = 0;  // connections are numbered from 1 in the order accepted
    std::string method;
    std::string target;  // as sent: origin-form, absolute-form or authority (CONNECT)
    std::string path;    // the path without the query, or the authority for CONNECT
    std::string query;   // after "?", undecoded
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of a header (name compared without case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class ScriptedHttpServer {
public:
    ScriptedHttpServer() = default;
    ~ScriptedHttpServer() { Stop(); }
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    bool Start();
    void Stop();

    uint16_t Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1"; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

    // Responses for a path (without query; "*" for any path not scripted, "CONNECT" for tunnel
    // requests), served in order; the last one repeats. Unscripted requests get 404.
    void Script(const std::string& path, std::vector<ScriptedResponse> responses);

    std::vector<RecordedRequest> Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    ScriptedResponse NextResponse(const RecordedRequest& request);
    bool SendAll(int fd, const std::string& bytes);
    bool SendResponse(int fd, const ScriptedResponse& response);
    void WaitForStop(int milliseconds);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_lock;
    std::condition_variable m_stopSignal;
    std::map<std::string, std::vector<ScriptedResponse>> m_scripts;
    std::map<std::string, size_t> m_served;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_connectionFds;
};

}  // namespace zavro::test
