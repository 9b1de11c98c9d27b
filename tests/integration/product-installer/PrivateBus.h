#pragma once
// A private D-Bus daemon for one test, on a socket in the sandbox's scratch folder.

#include <string>

#include "support/ChildProcess.h"

namespace zavro::test {

class PrivateBus {
public:
    // Starts dbus-daemon with its socket and configuration in folder; address() is empty when it
    // could not be started (error() tells why).
    explicit PrivateBus(const std::string& folder);
    ~PrivateBus();

    const std::string& address() const { return m_address; }
    const std::string& error() const { return m_error; }

private:
    ChildProcess m_daemon;
    std::string m_address;
    std::string m_error;
};

}  // namespace zavro::test
