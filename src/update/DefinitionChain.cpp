/*
 * Decides how far a definitions update chain reaches and downloads its links. isOutOfDate compares
 * the requestor's version with the range covered by the manifest's incremental packages.
 * DownloadDefinitionChain uses it to start from version 0 when incrementals cannot help, then
 * walks the packages once in document order, handing each needed one to a ChainLinkDownload.
 * HttpManifestDownload fetches and parses the manifest, supplies DownloadQuorlPackage as that
 * download, and joins the resulting paths into its output. The status pointer is shared by the
 * fetch, every link download and the cancel handling.
 */
#include "update/DefinitionChain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Utf.h"
#include "update/ManifestRetrieval.h"
#include "update/QuorlLog.h"
#include "update/VersionCompare.h"

using namespace zavro::update;

using TqXmlQuorlManifest::CQuorl;
using TqXmlQuorlManifest::CQuorlPackage;

namespace {

// When the user cancels, this is subtracted from a status of at least this size; for example,
// 10005 becomes 5.
constexpr uint32_t kCancelOffset = 10000;
// The path length passed to DownloadQuorlPackage for each link.
constexpr size_t kLinkPathChars = 4096;

#define OUT_OF_DATE_TRACE(...) QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "isOutOfDate", __VA_ARGS__)
// Both the chain walk and the manifest download log under the context "HttpManifestDownload".
#define CHAIN_LOG(level, ...) QuorlLog(level, kQuorlLogSystem, "HttpManifestDownload", __VA_ARGS__)

// Removes a link of the chain downloaded in this walk; never anything that is not a regular file.
void RemoveDownloadedFile(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path is left alone and only a
    // regular file is unlinked.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace

bool isOutOfDate(int32_t version, const CQuorl& manifest) {
    int32_t low = -1;
    int32_t high = 0;
    bool first = true;
    bool minVersionMatches = false;
    const auto& packages = manifest.QuorlPackage();
    for (size_t i = 0; i < packages.size(); ++i) {
        const CQuorlPackage& package = packages.item(i);
        // Full packages are ignored, so only incrementals define the covered range.
        if (package.IsIncrementalPackage() == 0) continue;
        const int32_t minVersion = ReadLeadingInteger(package.MinVersion());
        const int32_t packageVersion = ReadLeadingInteger(package.PackageVersion());
        // low becomes the smallest MinVersion and high the largest PackageVersion. high starts at
        // 0, and low starts at the first incremental's MinVersion.
        low = first ? minVersion : std::min(low, minVersion);
        first = false;
        high = std::max(high, packageVersion);
        if (minVersion == version) {
            OUT_OF_DATE_TRACE("MinVersion matches the version I have.");
            minVersionMatches = true;
        }
    }
    // Example: incrementals 5 to 6 and 6 to 7 give low 5 and high 7. Version 4 or 8 is out of
    // date. Version 6 matches a MinVersion and version 7 equals high, so both count as current.
    const bool outside = version < low || version > high;
    OUT_OF_DATE_TRACE(
        "Checking the manifest min [%d] and max [%d] versions to see if there is an incremental update for "
        "my "
        "version [%d] of defs. It appears that I %s too far out of date to use only incrementals.",
        low, high, version, outside ? "am" : "am not");
    if (outside) return true;
    // With a single incremental from 5 to 7, version 6 lies inside the range but no package starts
    // there, so a full update is forced.
    if (minVersionMatches || version == high) return false;
    OUT_OF_DATE_TRACE(
        "It doesn't look like we are so far out of date that we need a full, but, there weren't any packages "
        "with "
        "a MinVersion that matches the version I have.");
    OUT_OF_DATE_TRACE(
        "That sounds like a problem with this manifest. We will return OutOfDate to force a Full update to "
        "occur.");
    return true;
}

ChainOutcome zavro::update::DownloadDefinitionChain(const CQuorl& manifest,
                                                    const std::string& requestorPackageVersion,
                                                    const ChainLinkDownload& download,
                                                    std::vector<std::string>& paths, uint32_t* status) {
    paths.clear();
    const int32_t requestorVersion = ReadLeadingInteger(requestorPackageVersion);
    int32_t have = requestorVersion;
    // have becomes 0 so that the walk can start from a full package.
    if (isOutOfDate(requestorVersion, manifest) || requestorVersion == -1) {
        CHAIN_LOG(LOG_LEVEL_VERBOSE, "My version of defs [%s] is too far out of date. Forcing a full update.",
                  requestorPackageVersion.c_str());
        have = 0;
    }

    const auto& packages = manifest.QuorlPackage();
    for (size_t i = 0; i < packages.size(); ++i) {
        const CQuorlPackage& package = packages.item(i);
        const int32_t minVersion = ReadLeadingInteger(package.MinVersion());
        const int32_t packageVersion = ReadLeadingInteger(package.PackageVersion());
        const bool incremental = package.IsIncrementalPackage() != 0;
        CHAIN_LOG(LOG_LEVEL_VERBOSE,
                  "My version of defs [%d] QuorlPackage %s MinVersion [%d] PackageVersion [%d].", have,
                  incremental ? "Incremental" : "Full", minVersion, packageVersion);
        // A package is taken when have lies in [MinVersion, PackageVersion) and the package is
        // incremental, or when have is at most 0 so a full package may start the chain. Example:
        // with have 0, a full package from 0 to 100 and then an incremental from 100 to 101 are
        // both taken, and have ends at 101. An incremental listed before the package that reaches
        // its MinVersion is skipped.
        if (!(minVersion <= have && have < packageVersion && (incremental || have <= 0))) continue;
        CHAIN_LOG(
            LOG_LEVEL_VERBOSE,
            "My version of defs [%d] QuorlPackage MinVersion [%d] PackageVersion [%d]. Looks like we need to "
            "download this update.",
            have, minVersion, packageVersion);

        std::string path;
        switch (download(package, packageVersion, path)) {
            case PackageDownloadResult::Verified:
                paths.push_back(path);
                // The next package must continue from this version.
                have = packageVersion;
                CHAIN_LOG(LOG_LEVEL_VERBOSE, "Successfully downloaded the QUORL package (%s).", path.c_str());
                continue;
            case PackageDownloadResult::Cancelled:
                CHAIN_LOG(LOG_LEVEL_TRACE,
                          "User cancelled update during the download of package (%s) from QUORL using the "
                          "request (%s).",
                          path.c_str(), package.URL().c_str());
                // Every earlier link of this walk is removed, so a cancel leaves no partial chain.
                for (const std::string& earlier : paths) RemoveDownloadedFile(earlier);
                paths.clear();
                if (status && *status >= kCancelOffset) *status -= kCancelOffset;
                return ChainOutcome::Cancelled;
            // Each failure returns at once, and paths keeps the earlier verified links.
            case PackageDownloadResult::HttpFailure:
                CHAIN_LOG(LOG_LEVEL_ERROR,
                          "Error trying to download the package (%s) from QUORL using the request (%s).",
                          path.c_str(), package.URL().c_str());
                return ChainOutcome::LinkFailed;  // the failed download left nothing behind
            case PackageDownloadResult::Md5Mismatch:
                CHAIN_LOG(LOG_LEVEL_ERROR, "Download of <%s> failed, MD5 didn't validate.", path.c_str());
                return ChainOutcome::LinkFailed;  // the unverified download is removed already
            case PackageDownloadResult::Sha256Mismatch:
                CHAIN_LOG(LOG_LEVEL_ERROR, "Download of <%s> failed, SHA-256 didn't validate.", path.c_str());
                return ChainOutcome::LinkFailed;
        }
    }
    // Also reached when no package fits, with paths left empty.
    return ChainOutcome::Complete;
}

ChainOutcome HttpManifestDownload(const QuorlRequestParameters& parameters, const std::string& downloadFolder,
                                  std::string& output, size_t outputChars, uint32_t* status,
                                  QuorlProgressCallback progress, void* userData,
                                  const InternetProxySettings* proxySettings) {
    // Cleared first, so every failure below leaves output empty.
    output.clear();
    std::string body;
    const ManifestFetch fetched = FetchQuorlManifest(parameters, proxySettings, status, body);
    if (fetched == ManifestFetch::Refused) return ChainOutcome::Failed;  // logged, cause kept
    if (fetched != ManifestFetch::Fetched) {
        CHAIN_LOG(
            LOG_LEVEL_ERROR,
            "Error trying to download the Manifest from QUORL. Unable to process updates, no updates will be "
            "downloaded.");
        return ChainOutcome::Failed;
    }
    // An empty body ends the call without parsing, leaving no links and no paths.
    if (body.empty()) return ChainOutcome::Complete;  // a trusted "nothing newer"
    CHAIN_LOG(LOG_LEVEL_VERBOSE, "Successfully downloaded the Manifest from QUORL.");

    CQuorl manifest;
    int errorCode = 0;
    std::string errorText;
    if (!ReadQuorlManifest(body, manifest, errorCode, errorText)) {
        CHAIN_LOG(
            LOG_LEVEL_ERROR,
            "We were unable to serialize the Manifest from QUORL.  We are unable to perform a definitions "
            "update.  We will try to update definitions on the next check.");
        return ChainOutcome::Failed;
    }

    // The lambda captures downloadFolder, status, progress, userData and proxySettings by
    // reference. It is only called inside DownloadDefinitionChain below, while they are still
    // alive.
    auto downloadLink = [&](const CQuorlPackage& package, int32_t packageVersion, std::string& path) {
        return DownloadQuorlPackage(package, zavro::platform::Utf8ToUtf16(std::to_string(packageVersion)),
                                    downloadFolder, path, kLinkPathChars, status, progress, userData,
                                    proxySettings);
    };
    std::vector<std::string> paths;
    const ChainOutcome result =
        DownloadDefinitionChain(manifest, parameters.RequestorPackageVersion, downloadLink, paths, status);

    // Paths are joined even for LinkFailed, so the caller receives the links downloaded before the
    // failure. A cancel leaves paths empty.
    std::string joined;
    for (const std::string& path : paths) {
        if (!joined.empty()) joined += '|';
        joined += path;
    }
    std::u16string wide = zavro::platform::Utf8ToUtf16(joined);
    // The count is taken on the UTF-16 form, not on UTF-8 bytes, and is 0 when outputChars is 0.
    // Example: "a|b" with outputChars 3 becomes "a|".
    zavro::platform::TruncateUtf16(wide, outputChars > 0 ? outputChars - 1 : 0);
    output = zavro::platform::Utf16ToUtf8(wide);
    return result;
}
