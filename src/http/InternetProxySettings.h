#pragma once
// How a request reaches the network: directly, or through one named proxy with basic
// authentication. Passed by pointer; a null pointer means that no proxy settings are given.

#include <string>

struct InternetProxySettings {
    bool Enabled = false;  // a proxy is to be used
    std::string Address;   // proxy host name or address
    std::string Port;      // decimal text; may be empty
    std::string UserName;  // sent when the proxy asks for authentication
    std::string Password;
};
