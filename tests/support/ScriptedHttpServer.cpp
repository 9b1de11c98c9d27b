/*
 * Serves scripted HTTP answers on a loopback port. Start binds a free port and runs AcceptLoop on
 * its own thread, and AcceptLoop gives each accepted connection a thread running Serve. Serve
 * reads request heads, ParseHead turns each into a RecordedRequest, NextResponse records it and
 * picks the scripted answer, and SendResponse writes that answer; its return value decides whether
 * the connection takes another request. The scripts, served counters, recorded requests and the
 * connection fds and threads are shared under m_lock, while the polling loops read m_stopping
 * without it. Stop sets m_stopping, wakes every WaitForStop and joins all threads.
 */
#include "ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

namespace zavro::test {

namespace {

// Poll timeout for the accept and read loops, so that they notice m_stopping within this many
// milliseconds.
constexpr int kPollMs = 50;
// A connection whose buffered bytes grow past this size without a blank line is dropped rather
// than buffered forever.
constexpr size_t kMaxHeadBytes = 64 * 1024;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // A status not listed still gets a reason phrase; clients go by the number.
        default:
            return "Status";
    }
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // The trailing side also drops the \r that getline leaves at the end of each CRLF line; a line
    // of blanks only gives an empty string.
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

RecordedRequest ParseHead(const std::string& head, int connection) {
    RecordedRequest request;
    request.connection = connection;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream requestLine(Trim(line));
    requestLine >> request.method >> request.target;
    while (std::getline(lines, line)) {
        line = Trim(line);
        const size_t colon = line.find(':');
        // Lines without a colon, such as a blank last line, are not headers and are skipped.
        if (colon == std::string::npos) continue;
        request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    std::string target = request.target;
    // A CONNECT target is an authority such as host:443, and it is kept whole as the path with no
    // query.
    if (request.method == "CONNECT") {
        request.path = target;
        return request;
    }
    if (const size_t scheme = target.find("://"); scheme != std::string::npos) {
        const size_t slash = target.find('/', scheme + 3);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    return request;
}

}  // namespace

ScriptedResponse ScriptedResponse::Status(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::ProxyAuthRequired(bool keepAlive) {
    ScriptedResponse response = Status(407, "proxy authentication required");
    response.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"zavro-test\"");
    response.keepAlive = keepAlive;
    return response;
}

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
        return strcasecmp(header.first.c_str(), name.c_str()) == 0;
    });
}

std::string ScriptedHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool ScriptedHttpServer::Start() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return false;
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address carries port 0, so the kernel picks a free port, which getsockname then
    // reads back into address.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 64) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listenFd);
        // Reset so that Stop treats the server as never started.
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Cleared before the accept thread starts, because its loop exits at once while this is set;
    // this is what lets the server start again after Stop.
    m_stopping = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void ScriptedHttpServer::Stop() {
    // Returns at once when Start failed or Stop already ran, so the destructor may call it again.
    if (m_listenFd < 0) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        // Shutting down each open connection makes a blocked recv or send return, so the Serve
        // loops end.
        for (int fd : m_connectionFds) ::shutdown(fd, SHUT_RDWR);
    }
    m_stopSignal.notify_all();
    // The accept thread is joined before the connection threads are collected, so no thread is
    // added after the swap.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        threads.swap(m_connectionThreads);
    }
    // Joined outside m_lock, because each Serve takes m_lock on its way out and would otherwise
    // wait forever.
    for (auto& thread : threads) thread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
}

void ScriptedHttpServer::Script(const std::string& path, std::vector<ScriptedResponse> responses) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_scripts[path] = std::move(responses);
    // Scripting a path again restarts it at its first response.
    m_served[path] = 0;
}

std::vector<RecordedRequest> ScriptedHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns a copy, so the test can read it while connection threads keep appending.
    return m_requests;
}

void ScriptedHttpServer::AcceptLoop() {
    int connection = 0;
    while (!m_stopping) {
        pollfd watch{m_listenFd, POLLIN, 0};
        // Timeouts and errors just loop back to check m_stopping again.
        if (::poll(&watch, 1, kPollMs) <= 0) continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_lock);
        // Checked again under the lock, because Stop sets m_stopping and shuts down the listed fds
        // under it; a connection accepted in between is closed here rather than served.
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_connectionFds.push_back(fd);
        // Connection ids count from 1 in the order accepted, and the fd is listed so that Stop can
        // shut it down.
        m_connectionThreads.emplace_back([this, fd, id = ++connection] { Serve(fd, id); });
    }
}

ScriptedResponse ScriptedHttpServer::NextResponse(const RecordedRequest& request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(request);
    // Tunnel requests are matched under the key CONNECT whatever their target, and a path with no
    // script falls back to the * script.
    std::string key = request.method == "CONNECT" ? "CONNECT" : request.path;
    if (!m_scripts.count(key)) key = "*";
    auto script = m_scripts.find(key);
    // Every request is recorded before this check, including those answered 404.
    if (script == m_scripts.end() || script->second.empty())
        return ScriptedResponse::Status(404, "not scripted");
    size_t& served = m_served[key];
    // The last response repeats: with two scripted, served counts 0, 1 and 2 pick indexes 0, 1 and
    // 1.
    const size_t index = std::min(served, script->second.size() - 1);
    ++served;
    return script->second[index];
}

void ScriptedHttpServer::WaitForStop(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    // A negative time waits until Stop; any other time ends at the timeout or at Stop, whichever
    // comes first, so the delays in SendResponse never hold Stop up.
    if (milliseconds < 0)
        m_stopSignal.wait(lock, [this] { return m_stopping.load(); });
    else
        m_stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return m_stopping.load(); });
}

bool ScriptedHttpServer::SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which
        // would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool ScriptedHttpServer::SendResponse(int fd, const ScriptedResponse& response) {
    if (response.beforeAnswer) response.beforeAnswer();
    if (response.raw) {
        SendAll(fd, *response.raw);
        // Raw bytes always end the connection, whether or not they were all sent.
        return false;
    }
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // Without a Content-Length, the client can find the body's end only where the connection
    // closes.
    if (response.announceLength) {
        head += "Content-Length: " + std::to_string(response.contentLength.value_or(response.body.size())) +
                "\r\n";
    }
    head += response.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!SendAll(fd, head)) return false;

    // The piece size is never zero: with no chunkBytes, a 10-byte body goes out as one piece of
    // 10, and an empty body sends nothing.
    const size_t piece =
        response.chunkBytes ? response.chunkBytes : std::max<size_t>(response.body.size(), 1);
    do {
        // Stop cuts a slow or endless body short between pieces.
        for (size_t offset = 0; offset < response.body.size() && !m_stopping; offset += piece) {
            if (response.chunkDelayMs > 0) WaitForStop(response.chunkDelayMs);
            if (!SendAll(fd, response.body.substr(offset, piece))) return false;
        }
    } while (response.endlessBody && !m_stopping);
    if (response.stallAfterBody) {
        WaitForStop(-1);
        return false;
    }
    // A contentLength above the body's size, such as 100 announced with 40 bytes sent, leaves the
    // body short; returning false then closes the connection, so the client sees it end early.
    const bool bodyComplete = response.contentLength.value_or(response.body.size()) == response.body.size();
    return response.keepAlive && bodyComplete;
}

void ScriptedHttpServer::Serve(int fd, int connection) {
    std::string buffer;
    char chunk[4096];
    while (!m_stopping) {
        const size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (buffer.size() > kMaxHeadBytes) break;
            pollfd watch{fd, POLLIN, 0};
            const int ready = ::poll(&watch, 1, kPollMs);
            // EINTR and timeouts go round again, which also checks m_stopping again.
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means the client closed its side, and the connection ends.
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        const RecordedRequest request = ParseHead(buffer.substr(0, end), connection);
        // The head and its blank line are dropped, and any bytes after them are taken as the start
        // of the next request.
        buffer.erase(0, end + 4);  // requests here carry no body
        // A false from SendResponse means the answer ends the connection.
        if (!SendResponse(fd, NextResponse(request))) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    // The fd is removed from the list and closed under m_lock, so Stop's shutdown loop never
    // reaches that number after it has been closed and reused.
    std::lock_guard<std::mutex> lock(m_lock);
    m_connectionFds.erase(std::remove(m_connectionFds.begin(), m_connectionFds.end(), fd),
                          m_connectionFds.end());
    ::close(fd);
}

}  // namespace zavro::test
