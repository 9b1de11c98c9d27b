#pragma once
// Choosing the product installer package a requestor needs from a manifest: the newest
// applicable package, incremental packages before full ones.

#include <string>

#include "lmx/QuorlManifest/QuorlManifest.h"

// The chosen package, or null when none applies. The system version is the running system's.
// With fullOnly, incremental packages are not considered.
const TqXmlQuorlManifest::CQuorlPackage* GetNextPackage(const TqXmlQuorlManifest::CQuorl& manifest,
                                                        const std::string& requestorVersion,
                                                        const std::string& siteId, bool fullOnly = false);

// As above with the system version given ("6.1").
const TqXmlQuorlManifest::CQuorlPackage* GetNextPackage(const TqXmlQuorlManifest::CQuorl& manifest,
                                                        const std::string& requestorVersion,
                                                        const std::string& siteId,
                                                        const std::string& systemVersion,
                                                        bool fullOnly = false);
