/*
 * Runs a private dbus-daemon for one test. It writes the configuration with "@SOCKET@" replaced by
 * the test's socket folder, starts the daemon in the foreground and reads its address from the
 * output file. Stop ends the process and clears the address.
 */
#include "PrivateBus.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "TempFolder.h"

namespace zavro::test {

std::string PrivateBusConfiguration(bool everyUser) {
    // The rule letting any user connect is inserted only with everyUser.
    return std::string(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
)") + (everyUser ? "    <allow user=\"*\"/>\n" : "") +
           R"(    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

bool PrivateBus::Start(const std::string& folder, std::string& error) {
    return StartWithConfiguration(folder, PrivateBusConfiguration(false), error);
}

bool PrivateBus::StartWithConfiguration(const std::string& folder, const std::string& configuration,
                                        std::string& error) {
    const std::string program = FindProgram("dbus-daemon");
    if (program.empty()) {
        error = "dbus-daemon is not installed (Debian package dbus-daemon)";
        return false;
    }
    std::filesystem::create_directories(folder + "/socket");
    const std::string config = folder + "/bus.conf";
    const std::string output = folder + "/bus.out";
    std::string text = configuration;
    // Replaces every occurrence; 8 is the length of "@SOCKET@". The replacement never contains the
    // token, so the loop ends.
    for (size_t at; (at = text.find("@SOCKET@")) != std::string::npos;)
        text.replace(at, 8, folder + "/socket");
    WriteFile(config, text);
    // --nofork keeps the daemon as the started child, and --print-address writes its address to
    // standard output, which is the output file.
    if (!m_process.Start({program, "--config-file=" + config, "--print-address", "--nofork"}, output)) {
        error = "dbus-daemon could not be started";
        return false;
    }
    // Polls up to 100 times at 50 ms, about 5 s. An address counts only once its newline is there,
    // so a half-written line is not taken.
    for (int i = 0; i < 100; ++i) {
        std::string text = ReadFile(output);
        size_t start = text.find("unix:");
        size_t end = text.find('\n', start);
        if (start != std::string::npos && end != std::string::npos) {
            m_address = text.substr(start, end - start);
            return true;
        }
        // Stops waiting early once the daemon has exited.
        if (!m_process.IsRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "dbus-daemon gave no address: " + ReadFile(output);
    // A daemon without a usable address is not left running.
    m_process.Stop();
    return false;
}

void PrivateBus::Stop() {
    m_process.Stop();
    m_address.clear();
}

}  // namespace zavro::test
