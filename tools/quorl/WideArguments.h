#pragma once
// The command line's request and proxy values as libquorl's C interface takes them: UTF-16
// texts that live as long as these objects.

#include <cstdint>
#include <string>

#include "ServiceOptions.h"

struct WideRequest {
    explicit WideRequest(const ServiceOptions& options);

    std::u16string url, appVersion, siteId, status, vendor, packageName, language, userKey, requestorVersion;
};

struct WideProxy {
    explicit WideProxy(const ProxyOption& proxy);

    // The authentication flag the C interface takes: set when a user name is given.
    int32_t Authenticate() const { return user.empty() ? 0 : 1; }

    std::u16string host, user, password;
    int32_t port;
};
