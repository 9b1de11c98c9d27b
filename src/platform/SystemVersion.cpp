/*
 * Reads the kernel's release string and keeps its first two numbers.
 */
#include "platform/SystemVersion.h"

#include <sys/utsname.h>

#include <cstdio>

namespace zavro::platform {

SystemVersion GetSystemVersion() {
    SystemVersion version;
    utsname names{};
    // Release "5.15.0" gives 5 and 15; when uname or the parse fails, the fields stay 0 and the
    // text reads "0.0".
    if (::uname(&names) == 0) std::sscanf(names.release, "%d.%d", &version.major, &version.minor);
    return version;
}

std::string SystemVersionText() {
    const SystemVersion version = GetSystemVersion();
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace zavro::platform
