/*
 * Expands %NAME% references in one left-to-right pass over the source, then measures the result in
 * UTF-16 units to follow the system routine's size contract.
 */
#include "platform/EnvironmentStrings.h"

#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Utf.h"

namespace zavro::platform {

uint32_t ExpandEnvironmentStrings(std::string_view source, std::string& out, uint32_t bufferChars) {
    // Measured in UTF-16 units, not bytes, so a multi-byte UTF-8 character counts once.
    if (Utf8ToUtf16(source).size() + 1 > kMaxEnvironmentStringChars) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string result;
    size_t pos = 0;
    while (pos < source.size()) {
        const size_t open = source.find('%', pos);
        if (open == std::string_view::npos) {
            result.append(source.substr(pos));
            break;
        }
        result.append(source.substr(pos, open - pos));
        const size_t close = source.find('%', open + 1);
        if (close == std::string_view::npos) {
            result.append(source.substr(open));
            break;
        }
        const std::string name(source.substr(open + 1, close - open - 1));
        // An empty name from "%%" never reaches getenv, so "%%" is kept as it stands.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            result.append(value);
            pos = close + 1;
        } else {
            // Not a variable: keep the first "%" and look for a name starting at the second one.
            result.push_back('%');
            result.append(name);
            // Resuming at the closing "%" lets it open the next name: with FOO unset, "%FOO%BAR%"
            // keeps "%FOO" and then tries BAR.
            pos = close;
        }
    }
    // Example: "a%HOME%b" with HOME=/h expands to "a/hb" and needs 5.
    const size_t needed = Utf8ToUtf16(result).size() + 1;
    if (needed > kMaxEnvironmentStringChars) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (needed > bufferChars) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<uint32_t>(needed);
    }
    out = std::move(result);
    return static_cast<uint32_t>(needed);
}

}  // namespace zavro::platform
