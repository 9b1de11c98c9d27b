#pragma once
// The calling thread's last-error value, and the system's text for an error code.

#include <cstdint>
#include <string>

namespace zavro::platform {

uint32_t GetLastError();
void SetLastError(uint32_t code);

// Maps an errno value to the closest system error code.
uint32_t ErrorFromErrno(int errnoValue);

// The system's message text for an error code, ending in "\r\n" as the system writes it;
// empty when the system has no text for the code. An HRESULT of the Win32 facility has the text
// of its system error code.
std::string FormatSystemMessage(uint32_t code);

}  // namespace zavro::platform
