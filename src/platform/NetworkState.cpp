/*
 * Answers the connected-state query by scanning the machine's interfaces with getifaddrs.
 */
#include "platform/NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>

#include "platform/LastError.h"

namespace zavro::platform {

bool InternetGetConnectedState(uint32_t& flags) {
    flags = INTERNET_CONNECTION_OFFLINE;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    bool connected = false;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const unsigned state = entry->ifa_flags;
        // An entry needs an address, must not be loopback, and must be both up and running. The
        // first such entry ends the scan, and flags stay OFFLINE when none qualifies.
        if (!entry->ifa_addr || (state & IFF_LOOPBACK) || !(state & IFF_UP) || !(state & IFF_RUNNING))
            continue;
        connected = true;
        break;
    }
    freeifaddrs(interfaces);
    if (connected) flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED;
    return connected;
}

}  // namespace zavro::platform
