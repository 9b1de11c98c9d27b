#pragma once
// A private D-Bus message bus for one test: dbus-daemon with a configuration of ours that
// listens on a socket in the test's folder and lets every peer own and call every name. The
// product service's client and tqamd find it through ZAVRO_SERVICE_BUS.

#include <string>

#include "ChildProcess.h"

namespace zavro::test {

// The configuration of a bus where every connection may own and call anything, as a session bus
// of tests; with everyUser, connections of other users than the bus's own are let in too.
std::string PrivateBusConfiguration(bool everyUser);

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus() { Stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the bus with its configuration, socket and output in folder; false with error
    // when dbus-daemon is missing or gives no address.
    bool Start(const std::string& folder, std::string& error);
    // The same with a configuration of the caller's; "@SOCKET@" in it stands for the socket's folder.
    bool StartWithConfiguration(const std::string& folder, const std::string& configuration,
                                std::string& error);
    void Stop();
    // The bus's address, for ZAVRO_SERVICE_BUS.
    const std::string& address() const { return m_address; }

private:
    ChildProcess m_process;
    std::string m_address;
};

}  // namespace zavro::test
