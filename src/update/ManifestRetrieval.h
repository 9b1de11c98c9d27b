#pragma once
// Fetching a manifest from the update service and reading it.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

enum class ManifestFetch {
    Fetched,
    RequestFailed,  // status holds the HTTP result
    Refused,        // fetched, but its signature does not make it trusted (logged)
};

// Sends the query with the manifest flag and keeps the answer's text (at most 32,767 bytes,
// ended at its first zero byte, "%" removed) once its signature is checked; an empty answer
// ("nothing newer") needs one as well.
ManifestFetch FetchQuorlManifest(const QuorlRequestParameters& parameters,
                                 const InternetProxySettings* proxySettings, uint32_t* status,
                                 std::string& body);

// Reads a fetched manifest; on failure the binding's code and text.
bool ReadQuorlManifest(const std::string& body, TqXmlQuorlManifest::CQuorl& manifest, int& errorCode,
                       std::string& errorText);

// Reads a fetched manifest and logs the outcome under the caller's context: the package count,
// or the binding's code and text.
bool ReadQuorlManifestLogged(const std::string& body, TqXmlQuorlManifest::CQuorl& manifest,
                             const char* context);

// Checks a package URL before anything is fetched from it; logs a refusal under the caller's context.
bool ValidateDownloadUrl(const std::string& url, const char* context);

}  // namespace zavro::update
