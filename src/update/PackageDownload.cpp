#include "update/PackageDownload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "http/TQAMInternetAccess.h"
#include "platform/TrustedPath.h"
#include "update/PackageFile.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

namespace {

constexpr size_t kMaxDigestBytes = 511;
constexpr const char* kContext = "DownloadQuorlPackage";

PackageDownloadResult Refuse(const std::string& target, const std::string& text) {
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext, "%s; the package is not downloaded.", text.c_str());
    RecordQuorlFailure(QUORL_FAILURE_LOCAL_FILE, target, text);
    return PackageDownloadResult::HttpFailure;
}

// A process running as root downloads only into a folder that no other account can change, nor
// any folder above it: otherwise another user could plant, swap or block what root downloads
// there and runs or applies (a folder made beforehand at the package's name is enough to stop an
// update). Other processes download where their user chose.
std::string UnsafeFolderReason(const std::string& folder) {
    if (::geteuid() != 0) return {};
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "the download folder " + folder + " does not exist or is not a folder";
    std::string why;
    if (zavro::platform::IsTrustedPath(folder, &why)) return {};
    return "the download folder " + folder + " is not safe for a process running as root: " + why +
           "; use a folder that only root can change";
}

// Keeps why the download failed for the caller, when nothing deeper said so already.
void RecordCause(PackageDownloadResult result, const std::string& url, const std::string& path) {
    switch (result) {
        case PackageDownloadResult::Verified:
            return;
        case PackageDownloadResult::Cancelled:
            RecordQuorlFailure(QUORL_FAILURE_CANCELLED, url, "the download was cancelled");
            return;
        case PackageDownloadResult::Md5Mismatch:
            RecordQuorlFailure(QUORL_FAILURE_PACKAGE_REFUSED, url,
                               "the downloaded file's MD5 digest is not the one the manifest states");
            return;
        case PackageDownloadResult::Sha256Mismatch:
            RecordQuorlFailure(QUORL_FAILURE_PACKAGE_REFUSED, url,
                               "the downloaded file's SHA-256 digest is not the one the manifest states");
            return;
        case PackageDownloadResult::HttpFailure:
            RecordTransferCause(path, "the package could not be downloaded into " + path);
            return;
    }
}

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
        return Refuse({}, "No download folder was given");
    }
    if (const std::string why = UnsafeFolderReason(folder); !why.empty()) {
        path.clear();
        return Refuse(folder, why);
    }
    const std::string name = PackageFileName(package.URL());
    path = PackageFilePath(folder, name, pathChars);
    // The name comes from the service: it must not lead the file out of the download folder.
    if (!IsPlainFileName(name)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
                 "The package url <%s> does not end in a plain file name; the package is not downloaded.",
                 package.URL().c_str());
        RecordQuorlFailure(QUORL_FAILURE_OTHER, package.URL(),
                           "the package URL does not end in a plain file name");
        return PackageDownloadResult::HttpFailure;
    }
    // A path cut to the caller's buffer would name another file, possibly outside the folder.
    const std::string fullPath = PackageFilePath(folder, name, SIZE_MAX);
    if (!FitsPathBuffer(fullPath, pathChars)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
                 "The download path <%s> does not fit into %zu characters; the package is not downloaded.",
                 fullPath.c_str(), pathChars);
        RecordQuorlFailure(QUORL_FAILURE_LOCAL_FILE, fullPath,
                           "the download path is longer than the caller's buffer");
        path.clear();  // nothing of ours is there for a caller to delete
        return PackageDownloadResult::HttpFailure;
    }

    CHelperCB callback(progressText, package.FileSize(), progress, userData);
    const ExpectedDigests expected{package.MD5().substr(0, kMaxDigestBytes), package.SHA256()};
    // A size the manifest does not state (0) sets no limit; the digest still decides.
    const uint64_t maxBytes = package.FileSize() > 0 ? static_cast<uint64_t>(package.FileSize()) : 0;
    const PackageDownloadResult result =
        DownloadVerifiedFile(package.URL(), path, expected, maxBytes, callback, proxySettings, status);
    RecordCause(result, package.URL(), path);
    return result;
}
