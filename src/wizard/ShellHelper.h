#pragma once
// CTQShellHelper::IsInternetAccessible: whether the update service can be reached: first whether
// the computer has a network connection at all, then a real request to the service, through the
// HTTP layer with the proxy rule the downloads follow.

#include <string>

#include "http/InternetProxySettings.h"

class CTQShellHelper {
public:
    // Asks the address (through the proxy when one is enabled, else as the environment's proxy
    // variables say, as every download does), waiting at most kAnswerSeconds. Any HTTP answer of
    // the service counts as reachable; a proxy's own answer that it could not get one (407, 502,
    // 504) does not. Logs what failed.
    static bool IsInternetAccessible(const std::string& address, const InternetProxySettings& proxy = {});

    static constexpr long kAnswerSeconds = 10;
};
