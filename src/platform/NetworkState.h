#pragma once
// Whether the computer has a network connection, as the system's connected-state query tells it.

#include <cstdint>

namespace zavro::platform {

inline constexpr uint32_t INTERNET_CONNECTION_LAN = 0x02;
inline constexpr uint32_t INTERNET_CONNECTION_OFFLINE = 0x20;
inline constexpr uint32_t INTERNET_CONNECTION_CONFIGURED = 0x40;

// True when a network interface other than the loopback one is up and has an address; flags
// receives INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED then, else
// INTERNET_CONNECTION_OFFLINE.
bool InternetGetConnectedState(uint32_t& flags);

}  // namespace zavro::platform
