/*
 * Runs a tinyproxy for tests. Start gives LaunchDaemon a prepare callback, which receives the
 * ports, writes a configuration built by Configuration into the server's own temporary folder, and
 * returns tinyproxy's arguments. The first of those ports becomes Port(). The configuration puts
 * the log and the pid file in that same folder, where Log() reads the log back, and it adds basic
 * authentication only when credentials were given.
 */
#include "TinyproxyServer.h"

#include <pwd.h>
#include <unistd.h>

#include "DaemonLauncher.h"

namespace zavro::test {

std::string TinyproxyServer::Configuration(uint16_t port) const {
    const std::string& dir = m_folder.path();
    std::string config = "Port " + std::to_string(port) +
                         "\n"
                         "Listen 127.0.0.1\n"
                         "Timeout 60\n"
                         "MaxClients 32\n"
                         "Allow 127.0.0.1\n"
                         "DisableViaHeader Yes\n"
                         "LogLevel Info\n"
                         "LogFile \"" +
                         dir +
                         "/tinyproxy.log\"\n"
                         "PidFile \"" +
                         dir + "/tinyproxy.pid\"\n";
    // Run as whoever runs the test (root included) instead of an unprivileged system account.
    if (const passwd* user = ::getpwuid(::geteuid())) {
        // With no passwd entry for the effective user, no User line is written.
        config += "User " + std::string(user->pw_name) + "\n";
    }
    if (m_credentials) config += "BasicAuth " + m_credentials->user + " " + m_credentials->password + "\n";
    return config;
}

bool TinyproxyServer::Start() {
    // Without a folder there is nowhere for the configuration, the pid file or the log, so nothing
    // is launched.
    if (m_folder.path().empty()) {
        m_error = "no temporary folder for tinyproxy";
        return false;
    }
    DaemonLaunch launch;
    launch.program = "tinyproxy";
    launch.package = "tinyproxy";
    launch.outputFile = m_folder.path() + "/output.log";
    launch.prepare = [this](const std::vector<uint16_t>& ports,
                            std::string& error) -> std::vector<std::string> {
        const std::string configFile = m_folder.path() + "/tinyproxy.conf";
        if (!WriteFile(configFile, Configuration(ports[0]))) {
            error = "could not write " + configFile;
            return {};
        }
        // "-d" keeps tinyproxy in the foreground, so the child process is the proxy itself; "-c"
        // names the file just written.
        return {"-d", "-c", configFile};
    };
    std::vector<uint16_t> ports;
    // On failure m_error holds LaunchDaemon's reason and m_port is left as it was.
    if (!LaunchDaemon(launch, m_process, ports, m_error)) return false;
    m_port = ports[0];
    return true;
}

}  // namespace zavro::test
