/*
 * Runs a private dbus-daemon for one test, on a socket in the folder it is given. The constructor
 * writes the daemon's configuration, starts it in the foreground under a ChildProcess, and waits
 * for its socket to appear. address() is set only when every step succeeds; otherwise error()
 * holds the reason and address() stays empty. The destructor stops the daemon, so the bus lasts as
 * long as the object.
 */
#include "PrivateBus.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/TempFolder.h"

namespace zavro::test {

PrivateBus::PrivateBus(const std::string& folder) {
    const std::string program = FindProgram("dbus-daemon");
    if (program.empty()) {
        m_error = "dbus-daemon is missing (Debian package dbus-daemon)";
        return;
    }
    // The socket path goes into both the listen line of the configuration and the returned
    // address, so the two always match.
    const std::string socket = folder + "/bus";
    const std::string config = folder + "/bus.conf";
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path=" +
                  socket +
                  "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    // --nofork keeps the daemon in the process ChildProcess started, so Stop in the destructor
    // reaches the daemon itself; its output goes to bus.out for the error message.
    if (!m_daemon.Start({program, "--config-file=" + config, "--nofork"}, folder + "/bus.out")) {
        m_error = "dbus-daemon could not be started";
        return;
    }
    // Polls up to 100 times, 50 ms apart, so it waits at most about 5 seconds for the daemon to
    // create its socket.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!std::filesystem::exists(socket)) {
        // The daemon's own output is added so a failed start shows why.
        m_error = "dbus-daemon did not open " + socket + ": " + ReadFile(folder + "/bus.out");
        return;
    }
    m_address = "unix:path=" + socket;
}

PrivateBus::~PrivateBus() {
    m_daemon.Stop();
}

}  // namespace zavro::test
