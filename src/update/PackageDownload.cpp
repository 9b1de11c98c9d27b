#include "PackageDownload.h"

#include "Md5File.h"
#include "PackageFile.h"
#include "QuorlLog.h"
#include "TQAMInternetAccess.h"

namespace {
constexpr uint32_t kCancelOffset = 10000;
constexpr size_t kMaxDigestBytes = 511;
}  // namespace

PackageDownloadResult DownloadQuorlPackage(const TqXmlQuorlManifest::CQuorlPackage& package,
                                           const std::u16string& progressText, const std::string& folder,
                                           std::string& path, size_t pathChars, uint32_t* status,
                                           QuorlProgressCallback progress, void* userData,
                                           const InternetProxySettings* proxySettings) {
    const std::string name = PackageFileName(package.URL());
    path = PackageFilePath(folder, name, pathChars);
    // The name comes from the service: it must not lead the file out of the download folder.
    if (!IsPlainFileName(name)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "DownloadQuorlPackage",
                 "The package url <%s> does not end in a plain file name; the package is not downloaded.",
                 package.URL().c_str());
        return PackageDownloadResult::HttpFailure;
    }

    CHelperCB callback(progressText, package.FileSize(), progress, userData);
    if (!TQAMInternetAccess::TQPostURLSaveToFile(package.URL(), proxySettings, path, &callback, status)) {
        return status && *status >= kCancelOffset ? PackageDownloadResult::Cancelled
                                                  : PackageDownloadResult::HttpFailure;
    }
    const std::string expected = package.MD5().substr(0, kMaxDigestBytes);
    return ValidateMD5(path, expected) ? PackageDownloadResult::Verified : PackageDownloadResult::Md5Mismatch;
}
