#pragma once
// The firewall-definition update: downloads the firewall-definition package (a RAR archive)
// the service offers, unpacks it into the firewall definitions folder and deletes it.

#include <quorl/quorl.h>

#include <cstdint>
#include <string>

#include "update/ProxyArguments.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

// The body of the FirewallUpdate export. proxy is null, or names no server, for a direct
// connection. Returns 1 or 0; the progress function (may be null) gets a final call with
// state 3, 4 (nothing to do), 2 (cancelled) or 7 (failed).
int32_t FirewallUpdate(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                       const std::string& downloadFolder, const std::string& firewallFolder, uint32_t* status,
                       QuorlProgressCallback progress, void* userData);

}  // namespace zavro::update
