#pragma once
// The resign command: gives every manifest of a site a fresh signature, so that clients that
// refuse old signatures (MaxManifestAgeDays) keep taking the site while nothing new is published.
// Meant for a daily job on the publishing machine, which keeps the signing key; it re-signs only
// documents this very key signed before, so a manifest changed on the site since is never
// blessed anew.

#include <string>

namespace zavro::publish {

// Re-signs SITE/manifests/<product>/<package>.xml with signKeyPath's key, the time now and the
// trusted comment "timestamp:<now><TAB>file:<product>/<package>.xml<TAB>hashed". Nothing changes
// unless every manifest's present signature holds under that key. The process exit code (0 or 1).
int RunResign(const std::string& siteFolder, const std::string& signKeyPath);

}  // namespace zavro::publish
