#include "VersionLookup.h"

#include "HttpDownload.h"
#include "LastError.h"
#include "ManifestRetrieval.h"
#include "PackageFile.h"
#include "PackageSelection.h"
#include "QuorlLog.h"
#include "UrlValidation.h"

namespace {
constexpr const char* kContext = "GetNextVersionLibCommon";
#define TRACE(...) QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, __VA_ARGS__)
#define ERROR(...) QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext, __VA_ARGS__)
}  // namespace

bool GetNextVersionLibCommon(const QuorlRequestParameters& parameters, std::string& version, uint32_t* status,
                             const InternetProxySettings* proxySettings) {
    std::string body;
    if (!FetchQuorlManifest(parameters, proxySettings, status, body)) return false;

    TqXmlQuorlManifest::CQuorl manifest;
    int errorCode = 0;
    std::string errorText;
    if (!ReadQuorlManifest(body, manifest, errorCode, errorText)) {
        ERROR("Failed to deserialize QUORL manifest XML; errorCode=<%d>, errorMsg=<%s>", errorCode, errorText.c_str());
        return false;
    }
    TRACE("Successfully deserialized QUORL manifest XML; %d packages avaialble",
          static_cast<int>(manifest.QuorlPackage().size()));

    const auto* package = GetNextPackage(manifest, parameters.RequestorPackageVersion, parameters.SiteId);
    const std::string url = package ? package->URL() : std::string();
    TRACE("Quorl request returned download url <%s>.", url.c_str());
    if (url.empty()) {
        TRACE("Response url returned was empty, no updates available.");
        return true;
    }

    zavro::platform::SetLastError(0);
    const zavro::platform::HRESULT hr = IsValidURL(url);
    if (hr != zavro::platform::S_OK) {
        ERROR("Validation of download url <%s> failed, hr = 0x%08X, GetLastError = [%d].", url.c_str(),
              static_cast<unsigned>(hr), static_cast<int>(zavro::platform::GetLastError()));
        return false;
    }
    version = IsInstallerPackageName(parameters.PackageName) ? PackageFileName(url) : package->PackageVersion();
    TRACE("Extracted version <%s> from url.", version.c_str());
    return true;
}
