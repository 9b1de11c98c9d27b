#pragma once
// A fetched manifest is used only when a trusted key signed it as the answer to this very request
// (see SignedQuestion.h), recently, and not earlier than the last one accepted for the same
// question; the signature is fetched from the manifest's query with "&signature=1" appended.

#include <string>

#include "http/InternetProxySettings.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

// An empty manifest is the service's "nothing newer": it needs such a signature as well. A signed
// manifest must state a SHA-256 digest for every package it lists: MD5 alone does not bind the
// package's bytes.
// True when the manifest may be used (signed as required, or unsigned and allowed by policy).
// False with the reason in plain words in *refusal, kept as the operation's failure
// (QUORL_FAILURE_MANIFEST_REFUSED); every outcome is logged under the context.
bool AcceptManifest(const QuorlRequestParameters& parameters, const std::string& manifestQuery,
                    const std::string& manifest, const InternetProxySettings* proxySettings,
                    const char* context, std::string* refusal = nullptr);

}  // namespace zavro::update
