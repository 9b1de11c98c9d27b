#pragma once
// A fetched manifest is used only when a trusted key signed it, recently and not earlier than the
// last one accepted for the same package; the signature is fetched from the manifest's query with
// "&signature=1" appended.

#include <string>

#include "http/InternetProxySettings.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

// An empty manifest is the service's "nothing newer": it needs a signature as well, whose trusted
// comment names the product and package ("file:<product>/<package>.xml").
// True when the manifest may be used (signed as required, or unsigned and allowed by policy).
// False with the reason in plain words in *refusal; every outcome is logged under the context.
bool AcceptManifest(const QuorlRequestParameters& parameters, const std::string& manifestQuery,
                    const std::string& manifest, const InternetProxySettings* proxySettings,
                    const char* context, std::string* refusal = nullptr);

}  // namespace zavro::update
