#pragma once
// The next version the update service offers a requestor, without downloading anything.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "update/QuorlRequestParameters.h"

// True when the service answered: version receives the version found, and keeps what it held
// when no update is available. False when the request, the manifest or the package URL failed. For installer
// packages the version is the last segment of the package URL, for others the package's PackageVersion.
bool GetNextVersionLibCommon(const QuorlRequestParameters& parameters, std::string& version, uint32_t* status,
                             const InternetProxySettings* proxySettings);
