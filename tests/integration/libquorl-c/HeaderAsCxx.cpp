// The public header included first in a C++ file compiled with -Werror -pedantic: it must
// stand on its own and declare C linkage, or these references would not link.
#include "HeaderAsCxx.h"

#include <quorl/quorl.h>

namespace zavro::test {

std::vector<const void*> QuorlEntryPointsFromCxx() {
    return {reinterpret_cast<const void*>(&SetQuorlLoggingCallback),
            reinterpret_cast<const void*>(&GetNextVersionNumber),
            reinterpret_cast<const void*>(&ProxyGetNextVersionNumber),
            reinterpret_cast<const void*>(&QuorlDownload),
            reinterpret_cast<const void*>(&QuorlProxyDownload),
            reinterpret_cast<const void*>(&ThreatUpdate),
            reinterpret_cast<const void*>(&ThreatUpdateViaProxy),
            reinterpret_cast<const void*>(&FirewallUpdate),
            reinterpret_cast<const void*>(&QuorlLastTransferFailure),
            reinterpret_cast<const void*>(&QuorlLastFailure),
            reinterpret_cast<const void*>(&QuorlDownloadPackage)};
}

}  // namespace zavro::test
