/*
 * Runs nginx serving a folder, with everything it writes placed in its own temporary folder. With
 * TLS it first makes a self-signed certificate with openssl. LaunchDaemon then picks the ports,
 * and prepare rewrites nginx.conf for them on every attempt. The ports are stored only after a
 * successful Start, so Url and TlsUrl name port 0 before that.
 */
#include "NginxServer.h"

#include <unistd.h>

#include "DaemonLauncher.h"

namespace zavro::test {

NginxServer::NginxServer(std::string documentRoot, bool tls)
    : m_documentRoot(std::move(documentRoot)), m_tls(tls) {}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_tlsPort) + path;
}

bool NginxServer::MakeCertificate() {
    const std::string openssl = FindProgram("openssl");
    if (openssl.empty()) {
        m_error = "openssl is not installed; install the Debian package openssl (scripts/bootstrap does)";
        return false;
    }
    const std::string& dir = m_folder.path();
    const int status =
        RunProgram({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"},
                   dir + "/openssl.log");
    if (status != 0) {
        m_error = "openssl could not make a certificate:\n" + ReadFile(dir + "/openssl.log");
        return false;
    }
    return true;
}

std::string NginxServer::Configuration(uint16_t port, uint16_t tlsPort) const {
    const std::string& dir = m_folder.path();
    // "daemon off" and "master_process off" keep nginx as one foreground process, so the
    // ChildProcess pid is the server itself and Stop ends it. The pid file, the logs and every
    // temp path point into the folder.
    std::string config =
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid " +
        dir +
        "/nginx.pid;\n"
        "error_log " +
        dir +
        "/error.log info;\n"
        "events { worker_connections 128; }\n"
        "http {\n"
        "  access_log " +
        dir +
        "/access.log;\n"
        "  client_body_temp_path " +
        dir +
        "/body;\n"
        "  proxy_temp_path " +
        dir +
        "/proxy;\n"
        "  fastcgi_temp_path " +
        dir +
        "/fastcgi;\n"
        "  uwsgi_temp_path " +
        dir +
        "/uwsgi;\n"
        "  scgi_temp_path " +
        dir +
        "/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  sendfile on;\n"
        "  server {\n"
        "    listen 127.0.0.1:" +
        std::to_string(port) +
        ";\n"
        "    root " +
        m_documentRoot +
        ";\n"
        "  }\n";
    // A second server block on tlsPort serves the same root over https. tlsPort is used only here,
    // so it is ignored without TLS.
    if (m_tls) {
        config +=
            "  server {\n"
            "    listen 127.0.0.1:" +
            std::to_string(tlsPort) +
            " ssl;\n"
            "    ssl_certificate " +
            dir +
            "/cert.pem;\n"
            "    ssl_certificate_key " +
            dir +
            "/key.pem;\n"
            "    root " +
            m_documentRoot +
            ";\n"
            "  }\n";
    }
    // Closes the http block opened above.
    return config + "}\n";
}

bool NginxServer::Start() {
    // Checked first, because the configuration, logs and certificate all go in this folder.
    if (m_folder.path().empty()) {
        m_error = "no temporary folder for nginx";
        return false;
    }
    if (m_tls && !MakeCertificate()) return false;
    DaemonLaunch launch;
    launch.program = "nginx";
    launch.package = "nginx-light";
    launch.outputFile = m_folder.path() + "/output.log";
    // With TLS, ports[0] carries http and ports[1] https.
    launch.portCount = m_tls ? 2 : 1;
    // Called on each attempt, so the configuration always matches that attempt's ports. -p sets
    // nginx's prefix, -c the configuration file, and -e the error log used while starting up.
    launch.prepare = [this](const std::vector<uint16_t>& ports,
                            std::string& error) -> std::vector<std::string> {
        const std::string configFile = m_folder.path() + "/nginx.conf";
        if (!WriteFile(configFile, Configuration(ports[0], m_tls ? ports[1] : 0))) {
            error = "could not write " + configFile;
            return {};
        }
        return {"-p", m_folder.path(), "-c", configFile, "-e", m_folder.path() + "/error.log"};
    };
    std::vector<uint16_t> ports;
    if (!LaunchDaemon(launch, m_process, ports, m_error)) return false;
    // Read only after success, when LaunchDaemon has filled ports.
    m_port = ports[0];
    m_tlsPort = m_tls ? ports[1] : 0;
    return true;
}

}  // namespace zavro::test
