#pragma once
// The six proxy arguments the proxy variants of the update operations take first.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"

struct ProxyArguments {
    std::string ProxyServer;
    int32_t ProxyPort = 0;
    int32_t AuthenticationFlag = 0;  // accepted, no effect
    std::string AdditionalText;      // accepted, no effect
    std::string UserName;
    std::string Password;
};

namespace zavro::update {

// Enabled settings: the server, the port as decimal text, user name and password.
InternetProxySettings ProxySettingsFromArguments(const ProxyArguments& arguments);

}  // namespace zavro::update
