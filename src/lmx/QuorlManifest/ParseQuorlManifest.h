#pragma once
// Parsing a manifest as it arrives in an HTTP response body.

#include <cstddef>
#include <string>

#include "lmx/QuorlManifest/QuorlManifest.h"

namespace TqXmlQuorlManifest {

// Empties the manifest, then parses the null-terminated text. True on success (code 0). A
// null text gives code 1000 and "Bad argument; pXmlBuf is NULL."; an exception from the
// parser gives code 1009; any other failure gives the binding code and the last-error text.
// Code and text are written only when asked for.
bool ParseQuorlManifest(CQuorl& manifest, const char* text, int* error_code = nullptr,
                        std::string* error_text = nullptr);

// Parses bytes of known length into the manifest, appending to the packages it holds;
// returns the binding code.
int ParseFromMemory(const void* data, size_t length, CQuorl& manifest);

}  // namespace TqXmlQuorlManifest
