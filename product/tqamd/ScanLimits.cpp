/*
 * Turns the two test switches into the scan's read limits. A switch made only of decimal digits
 * replaces the matching default in ReadLimits. Any other text is logged and leaves the default.
 */
#include "ScanLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "log/ClientLog.h"
#include "platform/TestSwitches.h"

namespace {

std::optional<uint64_t> WholeNumberSwitch(const char* name) {
    const std::optional<std::string> text = zavro::platform::TestSwitch(name);
    if (!text) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    // The digit check rejects what strtoull alone accepts, such as a leading space or sign; errno
    // catches values past the unsigned range.
    if (errno == 0 && end && *end == '\0' && text->find_first_not_of("0123456789") == std::string::npos)
        return value;
    ClientLog(LOG_LEVEL_ERROR, "TQAMService", "ScanReadLimits", "Ignoring %s=\"%s\": not a whole number.",
              name, text->c_str());
    return std::nullopt;
}

}  // namespace

ReadLimits ScanReadLimits() {
    ReadLimits limits;
    if (auto bytes = WholeNumberSwitch("TQAMD_SCAN_FILE_MAX_BYTES")) limits.maxBytes = *bytes;
    if (auto ms = WholeNumberSwitch("TQAMD_SCAN_FILE_MAX_MS"))
        limits.maxTime =
            std::chrono::milliseconds(static_cast<int64_t>(std::min<uint64_t>(*ms, INT64_MAX / 1000000)));
    return limits;
}
