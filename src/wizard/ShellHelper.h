#pragma once
// CTQShellHelper::IsInternetAccessible: whether the update service can be reached: first whether
// the computer has a network connection at all, then a real connection to the service's host.

#include <string>

#include "http/InternetProxySettings.h"

class CTQShellHelper {
public:
    // Connects to the address's host and port (through the proxy when one is enabled), waiting at
    // most kConnectTimeoutMs; logs what failed.
    static bool IsInternetAccessible(const std::string& address, const InternetProxySettings& proxy = {});

    static constexpr long kConnectTimeoutMs = 5000;
};
