#pragma once
// %NAME% expansion from the process environment.

#include <cstdint>
#include <string>
#include <string_view>

namespace zavro::platform {

// Largest source or result the expansion accepts, in characters including the terminator.
inline constexpr uint32_t kMaxEnvironmentStringChars = 32768;

// Replaces each %NAME% whose variable is set with its value; an unset name, and a lone "%",
// stay as they are. The result and its size follow the system routine: the number of characters
// the expansion needs including the terminator. When that exceeds bufferChars, out is left
// unchanged and ERROR_INSUFFICIENT_BUFFER is the last error (callers grow the buffer and retry).
// 0 means failure: the source or the result is longer than kMaxEnvironmentStringChars.
uint32_t ExpandEnvironmentStrings(std::string_view source, std::string& out,
                                  uint32_t bufferChars = kMaxEnvironmentStringChars);

}  // namespace zavro::platform
