#pragma once
// A real nginx serving a folder on a free loopback port, run as a foreground process of the
// test with its configuration, logs and temporary files in a folder of its own. With TLS it
// also serves the folder over https on a second port, with a certificate made for 127.0.0.1.

#include <cstdint>
#include <string>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace zavro::test {

class NginxServer {
public:
    explicit NginxServer(std::string documentRoot, bool tls = false);
    ~NginxServer() { Stop(); }

    bool Start();
    void Stop() { m_process.Stop(); }
    const std::string& Error() const { return m_error; }

    uint16_t Port() const { return m_port; }
    uint16_t TlsPort() const { return m_tlsPort; }
    // "http://127.0.0.1:<port>" + path (path begins with "/").
    std::string Url(const std::string& path) const;
    std::string TlsUrl(const std::string& path) const;
    // The certificate to trust for TlsUrl (PEM).
    std::string CertificateFile() const { return m_folder.path() + "/cert.pem"; }
    std::string AccessLog() const { return ReadFile(m_folder.path() + "/access.log"); }

private:
    bool MakeCertificate();
    std::string Configuration(uint16_t port, uint16_t tlsPort) const;

    std::string m_documentRoot;
    bool m_tls;
    TempFolder m_folder{"zavro-nginx"};
    ChildProcess m_process;
    uint16_t m_port = 0;
    uint16_t m_tlsPort = 0;
    std::string m_error;
};

}  // namespace zavro::test
