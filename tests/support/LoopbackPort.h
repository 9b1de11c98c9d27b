#pragma once
// Ports on 127.0.0.1 for servers started by tests.

#include <chrono>
#include <cstdint>

namespace zavro::test {

// A port that nothing listens on right now (the system picks it); 0 on failure.
uint16_t FreeLoopbackPort();

// True once a connection to 127.0.0.1:port is accepted, false after the timeout.
bool WaitForLoopbackPort(uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zavro::test
