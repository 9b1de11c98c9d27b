#pragma once
// The query URL of every conversation with the update service.

#include <cstddef>
#include <cstdint>
#include <string>

#include "update/QuorlRequestParameters.h"

namespace zavro::update {

inline constexpr size_t kWebRequestChars = 1024;

// The query for the given machine values, uncut. Caller values are percent-encoded; the base
// URL and the OS name (which carries its own "%20") are inserted as they are.
std::string FormatWebRequest(const QuorlRequestParameters& parameters, const std::string& osName,
                             int32_t servicePack, bool bGetManifest);

}  // namespace zavro::update

// The query with this machine's OS name and service pack, logged. False, with an error record
// and an empty request, when it does not fit requestChars - 1 UTF-16 characters (the size of
// the caller's buffer): a query cut to fit would ask for something else.
bool ConstructWebRequest(const QuorlRequestParameters& parameters, std::string& request, size_t requestChars,
                         bool bGetManifest);
