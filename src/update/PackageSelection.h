#pragma once
// Choosing the product installer package a requestor needs from a manifest: the newest
// applicable package, incremental packages before full ones.

#include <string>

#include "lmx/QuorlManifest/QuorlManifest.h"

// Which packages may be chosen: any, or full packages only (never an incremental one).
enum class PackageKinds { Any, FullOnly };

// The chosen package, or null when none applies. The system version is the running system's.
const TqXmlQuorlManifest::CQuorlPackage* GetNextPackage(const TqXmlQuorlManifest::CQuorl& manifest,
                                                        const std::string& requestorVersion,
                                                        const std::string& siteId,
                                                        PackageKinds kinds = PackageKinds::Any);

// As above with the system version given ("6.1").
const TqXmlQuorlManifest::CQuorlPackage* GetNextPackage(const TqXmlQuorlManifest::CQuorl& manifest,
                                                        const std::string& requestorVersion,
                                                        const std::string& siteId,
                                                        const std::string& systemVersion,
                                                        PackageKinds kinds = PackageKinds::Any);
