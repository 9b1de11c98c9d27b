#pragma once
// The values every update-service operation takes first, in the order callers pass them.

#include <cstdint>
#include <string>

struct QuorlRequestParameters {
    std::string BaseUrl;                  // the service endpoint, the part before "?"
    int32_t ProductId = 0;                // product
    std::string AppVersion;               // appversion
    std::string SiteId;                   // siteid
    std::string Status;                   // status
    int32_t Stage = 0;                    // stage
    std::string Vendor;                   // vendor
    std::string PackageName;              // package
    std::string Language;                 // language
    std::string UserKey;                  // userkey
    std::string RequestorPackageVersion;  // requestorpackageversion
};
