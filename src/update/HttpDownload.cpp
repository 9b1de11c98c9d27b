/*
 * Decides whether a request goes through a manifest and posts it. In manifest mode it checks the
 * manifest's signature, reads it and picks the next package for the requestor's version and site.
 * The chosen package's URL is validated, and DownloadQuorlPackage fetches and verifies it into the
 * download folder, filling path. Several cases return true with path empty, which callers read as
 * nothing to do: no manifest mode, an empty manifest, no suitable package, or an empty URL. A
 * given choice limits the package kind and receives the offered version.
 */
#include "update/HttpDownload.h"

#include <strings.h>

#include "http/TQAMInternetAccess.h"
#include "platform/Utf.h"
#include "update/HelperCB.h"
#include "update/ManifestRetrieval.h"
#include "update/ManifestSignature.h"
#include "update/PackageDownload.h"
#include "update/PackageSelection.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/VersionCompare.h"
#include "update/WebRequest.h"

using namespace zavro::update;

namespace {

constexpr const char* kContext = "HttpDownload";
#define TRACE(...) QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, __VA_ARGS__)
#define ERROR(...) QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext, __VA_ARGS__)

// Installer packages always go through the manifest; definitions only for a machine that has
// none yet (requestor version -2).
bool UsesManifest(const QuorlRequestParameters& parameters) {
    if (IsInstallerPackageName(parameters.PackageName)) return true;
    // The name comparison ignores case, so "threatdef" with requestor version "-2" also goes
    // through the manifest.
    return ::strcasecmp(parameters.PackageName.c_str(), "ThreatDef") == 0 &&
           ReadLeadingInteger(parameters.RequestorPackageVersion) == -2;
}

}  // namespace

bool zavro::update::IsInstallerPackageName(const std::string& packageName) {
    return ::strcasecmp(packageName.c_str(), "Software") == 0 ||
           ::strcasecmp(packageName.c_str(), "SoftwareInstaller") == 0;
}

bool HttpDownload(const QuorlRequestParameters& request, const std::string& downloadFolder, std::string& path,
                  size_t pathChars, uint32_t* status, QuorlProgressCallback progress, void* userData,
                  const InternetProxySettings* proxySettings, PackageChoice* choice) {
    // Outputs are cleared first, so every early return leaves path empty and no offered version
    // from an earlier call.
    path.clear();
    if (choice) choice->offeredVersion.clear();
    QuorlRequestParameters parameters = request;
    const bool manifestMode = UsesManifest(parameters);
    // In manifest mode any negative requestor version is sent to the service as "0".
    if (manifestMode && ReadLeadingInteger(parameters.RequestorPackageVersion) < 0) {
        parameters.RequestorPackageVersion.assign(1, '0');  // (assign: gcc 12 warns falsely on = "0")
    }

    std::string query;
    if (!ConstructWebRequest(parameters, query, kWebRequestChars, manifestMode)) {
        if (status) *status = 0;
        RecordQuorlFailure(QUORL_FAILURE_OTHER, parameters.BaseUrl,
                           "the request to the update service is too long");
        return false;
    }
    CHelperCB callback;
    std::string manifestText;
    bool fetched;
    // Only manifest mode keeps the answer. Otherwise the body is read into a throwaway buffer, and
    // a successful post ends in true with an empty path.
    if (manifestMode) {
        fetched =
            TQAMInternetAccess::TQPostURLReadResult(query, proxySettings, &callback, manifestText, status);
    } else {
        std::u16string ignored;
        fetched = TQAMInternetAccess::TQPostURLReadResult(query, proxySettings, &callback, ignored, status);
    }
    if (!fetched) {
        ERROR("Request for download url <%s> failed.", query.c_str());
        RecordTransferCause(query, "the update service did not answer");
        return false;
    }
    // Only a trusted manifest counts, an empty one ("nothing newer") included.
    if (manifestMode && !AcceptManifest(parameters, query, manifestText, proxySettings, kContext))
        return false;
    if (!manifestMode || manifestText.empty()) {
        TRACE("Empty manifest response to request url. Nothing to do.");
        return true;
    }

    TqXmlQuorlManifest::CQuorl manifest;
    if (!ReadQuorlManifestLogged(manifestText, manifest, kContext)) return false;

    // choice->fullOnly limits the search to full packages; a null choice allows any kind.
    const auto* package =
        GetNextPackage(manifest, parameters.RequestorPackageVersion, parameters.SiteId,
                       choice && choice->fullOnly ? PackageKinds::FullOnly : PackageKinds::Any);
    if (!package) {
        TRACE("No updates are available");
        return true;
    }
    if (choice) {
        // A version cut to the caller's buffer would name another package.
        const size_t versionLength = zavro::platform::Utf8ToUtf16(package->PackageVersion()).size();
        // versionChars counts UTF-16 units plus a terminator. A 10-unit version needs at least 11,
        // so with versionChars of 10 the call fails before anything is downloaded, while 0 accepts
        // any length.
        if (choice->versionChars != 0 && versionLength + 1 > choice->versionChars) {
            ERROR("The offered version <%s> does not fit into %zu characters; nothing is downloaded.",
                  package->PackageVersion().c_str(), choice->versionChars);
            RecordQuorlFailure(QUORL_FAILURE_OTHER, package->PackageVersion(),
                               "the offered version is longer than the caller's buffer");
            return false;
        }
        choice->offeredVersion = package->PackageVersion();
    }
    const std::string url = package->URL();
    TRACE("Update is available; PackageVersion=<%s>, URL=<%s>", package->PackageVersion().c_str(),
          url.c_str());
    TRACE("Quorl request returned download url <%s>.", url.c_str());
    // A package without a URL is treated like no update: true, with path still empty.
    if (url.empty()) {
        TRACE("Empty reply to request url <%s>.", query.c_str());
        return true;
    }

    if (!ValidateDownloadUrl(url, kContext)) return false;

    // Path is filled only by this call, so it stays empty on every earlier return.
    switch (DownloadQuorlPackage(*package, zavro::platform::Utf8ToUtf16(package->PackageVersion()),
                                 downloadFolder, path, pathChars, status, progress, userData,
                                 proxySettings)) {
        case PackageDownloadResult::Verified:
            return true;
        case PackageDownloadResult::Md5Mismatch:
            // The unverified download is gone already; a file of that name from before stays.
            ERROR("Download of url <%s> failed, MD5 didn't validate.", url.c_str());
            return false;
        case PackageDownloadResult::Sha256Mismatch:
            ERROR("Download of url <%s> failed, SHA-256 didn't validate.", url.c_str());
            return false;
        case PackageDownloadResult::HttpFailure:
        // A cancelled download is logged like an HTTP failure, with the status the transfer left,
        // or 0 when there is no status pointer.
        case PackageDownloadResult::Cancelled:
            ERROR("Download of url <%s> failed HTTP StatusCode = [%d].", url.c_str(),
                  status ? static_cast<int>(*status) : 0);
            return false;
    }
    // Reached only for a result value outside the cases listed above.
    return false;
}
