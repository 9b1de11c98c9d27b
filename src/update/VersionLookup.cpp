/*
 * Asks the update service for its manifest and picks the package offered next for the requestor's
 * package version and site. That package is turned into a version text without downloading
 * anything. Each failure returns false, and an empty offer counts as a successful answer with
 * nothing new.
 */
#include "update/VersionLookup.h"

#include "update/HttpDownload.h"
#include "update/ManifestRetrieval.h"
#include "update/PackageFile.h"
#include "update/PackageSelection.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

namespace {
constexpr const char* kContext = "GetNextVersionLibCommon";
#define TRACE(...) QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, __VA_ARGS__)
}  // namespace

bool GetNextVersionLibCommon(const QuorlRequestParameters& parameters, std::string& version, uint32_t* status,
                             const InternetProxySettings* proxySettings) {
    std::string body;
    if (FetchQuorlManifest(parameters, proxySettings, status, body) != ManifestFetch::Fetched) return false;

    TqXmlQuorlManifest::CQuorl manifest;
    if (!ReadQuorlManifestLogged(body, manifest, kContext)) return false;

    // package is null when nothing is offered; it is then never dereferenced, because an empty URL
    // returns before the later PackageVersion call.
    const auto* package = GetNextPackage(manifest, parameters.RequestorPackageVersion, parameters.SiteId);
    const std::string url = package ? package->URL() : std::string();
    TRACE("Quorl request returned download url <%s>.", url.c_str());
    if (url.empty()) {
        TRACE("Response url returned was empty, no updates available.");
        return true;
    }

    if (!ValidateDownloadUrl(url, kContext)) return false;
    const bool installer = IsInstallerPackageName(parameters.PackageName);
    // The name the download would save the package under; a name it refuses is no version.
    if (installer && !IsPlainFileName(PackageFileName(url))) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
                 "The package url <%s> does not end in a plain file name; it names no version.", url.c_str());
        return false;
    }
    version = installer ? PackageFileName(url) : package->PackageVersion();
    TRACE("Extracted version <%s> from url.", version.c_str());
    return true;
}
