#include "update/PackageDownload.h"

#include <cstdint>

#include "http/TQAMInternetAccess.h"
#include "update/PackageFile.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

namespace {
constexpr size_t kMaxDigestBytes = 511;
}  // namespace

zavro::update::PackageDownloadResult DownloadQuorlPackage(const TqXmlQuorlManifest::CQuorlPackage& package,
                                                          const std::u16string& progressText,
                                                          const std::string& folder, std::string& path,
                                                          size_t pathChars, uint32_t* status,
                                                          QuorlProgressCallback progress, void* userData,
                                                          const InternetProxySettings* proxySettings) {
    // Without a folder the path would start at the file system's root.
    if (folder.empty()) {
        path.clear();
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "DownloadQuorlPackage",
                 "No download folder was given; the package is not downloaded.");
        return PackageDownloadResult::HttpFailure;
    }
    const std::string name = PackageFileName(package.URL());
    path = PackageFilePath(folder, name, pathChars);
    // The name comes from the service: it must not lead the file out of the download folder.
    if (!IsPlainFileName(name)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "DownloadQuorlPackage",
                 "The package url <%s> does not end in a plain file name; the package is not downloaded.",
                 package.URL().c_str());
        return PackageDownloadResult::HttpFailure;
    }
    // A path cut to the caller's buffer would name another file, possibly outside the folder.
    const std::string fullPath = PackageFilePath(folder, name, SIZE_MAX);
    if (!FitsPathBuffer(fullPath, pathChars)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "DownloadQuorlPackage",
                 "The download path <%s> does not fit into %zu characters; the package is not downloaded.",
                 fullPath.c_str(), pathChars);
        path.clear();  // nothing of ours is there for a caller to delete
        return PackageDownloadResult::HttpFailure;
    }

    CHelperCB callback(progressText, package.FileSize(), progress, userData);
    const ExpectedDigests expected{package.MD5().substr(0, kMaxDigestBytes), package.SHA256()};
    // A size the manifest does not state (0) sets no limit; the digest still decides.
    const uint64_t maxBytes = package.FileSize() > 0 ? static_cast<uint64_t>(package.FileSize()) : 0;
    return DownloadVerifiedFile(package.URL(), path, expected, maxBytes, callback, proxySettings, status);
}
