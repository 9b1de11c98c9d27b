#pragma once
// The query URL of every conversation with the update service.

#include <cstddef>
#include <cstdint>
#include <string>

#include "update/QuorlRequestParameters.h"

namespace zavro::update {

inline constexpr size_t kWebRequestChars = 1024;

// The query for the given machine values, uncut. Caller values are inserted as they are.
std::string FormatWebRequest(const QuorlRequestParameters& parameters, const std::string& osName,
                             int32_t servicePack, bool bGetManifest);

}  // namespace zavro::update

// The query with this machine's OS name and service pack, cut to requestChars - 1 UTF-16
// characters (the size of the caller's buffer), and logged.
void ConstructWebRequest(const QuorlRequestParameters& parameters, std::string& request, size_t requestChars,
                         bool bGetManifest);
