/*
 * Turns the proxy arguments into enabled settings; AuthenticationFlag and AdditionalText are not
 * carried over.
 */
#include "update/ProxyArguments.h"

namespace zavro::update {

InternetProxySettings ProxySettingsFromArguments(const ProxyArguments& arguments) {
    InternetProxySettings settings;
    settings.Enabled = true;
    settings.Address = arguments.ProxyServer;
    // For example, 8080 becomes "8080".
    settings.Port = std::to_string(arguments.ProxyPort);
    settings.UserName = arguments.UserName;
    settings.Password = arguments.Password;
    return settings;
}

}  // namespace zavro::update
