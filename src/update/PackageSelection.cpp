/*
 * Picks a package from a manifest in up to two passes over its packages. The first pass looks for
 * incremental packages and is skipped when only full ones are wanted; the second looks for full
 * packages and runs only when the first found nothing. Each pass keeps the highest PackageVersion
 * that also passes IsApplicable, which checks the requestor's version range, the minimum system
 * version and the site-id range from the package type data. Every decision goes to the verbose log
 * under the GetNextPackage context. The result points into the manifest and is valid only as long
 * as the manifest is.
 */
#include "update/PackageSelection.h"

#include <strings.h>

#include "platform/SystemVersion.h"
#include "update/PackageTypeData.h"
#include "update/QuorlLog.h"
#include "update/VersionCompare.h"

using namespace zavro::update;

using TqXmlQuorlManifest::CQuorl;
using TqXmlQuorlManifest::CQuorlPackage;

namespace {

constexpr const char* kContext = "GetNextPackage";

const char* KindName(bool incremental) {
    return incremental ? "incremental" : "full";
}

#define VERBOSE(...) QuorlLog(LOG_LEVEL_VERBOSE, kQuorlLogSystem, kContext, __VA_ARGS__)

// Text comparison of the site id's first characters with each limit, without case.
bool IsSiteInRange(const std::string& siteId, const std::string& minId, const std::string& maxId) {
    // Only as many characters as each limit has are compared, so the limits act as prefixes. Site
    // "150" with minID "100" and maxID "900" compares above "100" and below "900", so it is in
    // range. Site "95" compares above "900" ('5' after '0') and is out.
    return ::strncasecmp(siteId.c_str(), minId.c_str(), minId.size()) >= 0 &&
           ::strncasecmp(siteId.c_str(), maxId.c_str(), maxId.size()) <= 0;
}

// Whether the package passes the checks after its kind and version: requestor range, system, site.
bool IsApplicable(const CQuorlPackage& package, const std::string& requestorVersion,
                  const std::string& siteId, const std::string& systemVersion) {
    // The requestor's version must lie between the package's MinVersion and its PackageVersion, as
    // IsVersionInRange judges them.
    if (!IsVersionInRange(requestorVersion, package.MinVersion(), package.PackageVersion())) {
        VERBOSE("PackageVersion is out of range; this package is not applicable for the RequestorVersion");
        return false;
    }
    VERBOSE("PackageVersion is in range; this package is applicable for the RequestorVersion");

    const PackageTypeLimits limits = ReadPackageTypeData(package.QuorlPackageType().PackageTypeData());
    // Each limit applies only when the type data states it. The site check needs both minID and
    // maxID, so when only one of them is given the site is not checked.
    if (!limits.minOS.empty()) {
        VERBOSE("OSVersion=<%s>, MinOS=<%s>", systemVersion.c_str(), limits.minOS.c_str());
        if (CompareVersions(systemVersion, limits.minOS) < 0) {
            VERBOSE("OSVersion is less than MinOS; this package is not applicable for the OS");
            return false;
        }
        VERBOSE("OSVersion is greater than or equal to MinOS; this package is applicable for the OS");
    }
    if (!limits.minID.empty() && !limits.maxID.empty()) {
        VERBOSE("SiteID=<%s>, MinID=<%s>, MaxID=<%s>", siteId.c_str(), limits.minID.c_str(),
                limits.maxID.c_str());
        if (!IsSiteInRange(siteId, limits.minID, limits.maxID)) {
            VERBOSE("SiteID is out of range; this package is not applicable for the SiteID");
            return false;
        }
        VERBOSE("SiteID is in range; this package is applicable for the SiteID");
    }
    return true;
}

const CQuorlPackage* SelectionPass(const CQuorl& manifest, bool wantIncremental,
                                   const std::string& requestorVersion, const std::string& siteId,
                                   const std::string& systemVersion) {
    // best is the newest applicable package seen so far in this pass; while it is null the log
    // shows "0".
    const CQuorlPackage* best = nullptr;
    const auto& packages = manifest.QuorlPackage();
    for (size_t i = 0; i < packages.size(); ++i) {
        const CQuorlPackage& package = packages.item(i);
        const bool incremental = package.IsIncrementalPackage() != 0;
        VERBOSE(
            "CurrentMaxVersion=<%s>, RequestorVersion=<%s>, MinVersion=<%s>, PackageVersion=<%s>, "
            "IsIncremental=<%d>",
            best ? best->PackageVersion().c_str() : "0", requestorVersion.c_str(),
            package.MinVersion().c_str(), package.PackageVersion().c_str(), package.IsIncrementalPackage());
        if (incremental != wantIncremental) {
            VERBOSE("This package is %s but we are looking for %s; skip it", KindName(incremental),
                    KindName(wantIncremental));
            continue;
        }
        VERBOSE("This package is %s and we are looking for %s; examine it", KindName(incremental),
                KindName(wantIncremental));
        // An equal version counts as old, so among applicable packages with the same version the
        // first in manifest order stays. Applicability is checked only for packages newer than
        // best, and an inapplicable newer package leaves best unchanged.
        if (best && CompareVersions(best->PackageVersion(), package.PackageVersion()) >= 0) {
            VERBOSE("CurrentMaxVersion is greater than PackageVersion; this package is old");
            continue;
        }
        VERBOSE("PackageVersion is greater than CurrentMaxVersion; this package is new");
        if (!IsApplicable(package, requestorVersion, siteId, systemVersion)) continue;
        // The pointer refers into the manifest's own package list; nothing is copied.
        best = &package;
        VERBOSE("CurrentMaxVersion=<%s> is the latest package version available",
                package.PackageVersion().c_str());
    }
    return best;
}

}  // namespace

const CQuorlPackage* GetNextPackage(const CQuorl& manifest, const std::string& requestorVersion,
                                    const std::string& siteId, PackageKinds kinds) {
    // Uses the running system's version text for the minOS check.
    return GetNextPackage(manifest, requestorVersion, siteId, zavro::platform::SystemVersionText(), kinds);
}

const CQuorlPackage* GetNextPackage(const CQuorl& manifest, const std::string& requestorVersion,
                                    const std::string& siteId, const std::string& systemVersion,
                                    PackageKinds kinds) {
    const bool fullOnly = kinds == PackageKinds::FullOnly;
    if (fullOnly) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
                 "There are %d packages in this manifest; only a full package is wanted",
                 static_cast<int>(manifest.QuorlPackage().size()));
    } else {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
                 "There are %d packages in this manifest; find the next available incremental package",
                 static_cast<int>(manifest.QuorlPackage().size()));
    }
    // With FullOnly the incremental pass is skipped (package is null) and control falls through to
    // the full pass. With Any, an applicable incremental package wins even when a full package has
    // a higher version.
    if (const CQuorlPackage* package =
            fullOnly ? nullptr : SelectionPass(manifest, true, requestorVersion, siteId, systemVersion)) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, "Found incremental package version=<%s>",
                 package->PackageVersion().c_str());
        return package;
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext,
             "No incremental packages found; find the next available full package");
    // This point is reached only when no incremental package applies or FullOnly was asked; a null
    // result here means no package at all.
    const CQuorlPackage* package = SelectionPass(manifest, false, requestorVersion, siteId, systemVersion);
    if (package) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, "Found full package version=<%s>",
                 package->PackageVersion().c_str());
    } else {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, "No full packages found");
    }
    return package;
}
