#pragma once
// The report sent to the update service after a failed definition update.

#include <string>

#include "http/InternetProxySettings.h"
#include "update/ProxyArguments.h"
#include "update/QuorlRequestParameters.h"

// Sends the query followed by "&updateResult=" and the percent-encoded error text; the reply is
// ignored. True when the service answered with success. A failed report is only logged.
bool ReportUpdateStatus(const QuorlRequestParameters& parameters, const std::string& errorMessage,
                        const InternetProxySettings* proxySettings);

bool ReportUpdateStatus(const ProxyArguments& proxy, const QuorlRequestParameters& parameters,
                        const std::string& errorMessage);
