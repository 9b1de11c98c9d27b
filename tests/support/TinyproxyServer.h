#pragma once
// A real tinyproxy on a free loopback port, in the foreground, with its configuration, pid file
// and log in a folder of its own; optionally demanding basic authentication.

#include <cstdint>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace zavro::test {

struct ProxyCredentials {
    std::string user;
    std::string password;
};

class TinyproxyServer {
public:
    explicit TinyproxyServer(std::optional<ProxyCredentials> credentials = std::nullopt)
        : m_credentials(std::move(credentials)) {}
    ~TinyproxyServer() { Stop(); }

    bool Start();
    void Stop() { m_process.Stop(); }
    const std::string& Error() const { return m_error; }

    uint16_t Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1"; }
    std::string Log() const { return ReadFile(m_folder.path() + "/tinyproxy.log"); }

private:
    std::string Configuration(uint16_t port) const;

    std::optional<ProxyCredentials> m_credentials;
    TempFolder m_folder{"zavro-tinyproxy"};
    ChildProcess m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

}  // namespace zavro::test
