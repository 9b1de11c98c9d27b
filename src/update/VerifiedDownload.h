#pragma once
// Downloading one file whose digests are known, so that the download folder never holds a
// partial or unverified file under the final name: the body goes into a new temporary file
// beside it, created exclusively (never through a link), and is moved to the final name only
// once its digests matched. The digests are computed on the bytes as the file takes them, so the
// file is not read again; before they are compared the file is synced to the disk and must hold
// exactly the bytes digested. Every package download goes through here.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "http/TQAMInternetAccess.h"

namespace zavro::update {

enum class PackageDownloadResult {
    Verified,        // downloaded, its digest matches, and it is in place under the final name
    HttpFailure,     // the request, the folder or the file failed; nothing was left behind
    Cancelled,       // the progress function cancelled; nothing was left behind
    Md5Mismatch,     // downloaded, but the MD5 digest differs; the download was removed
    Sha256Mismatch,  // downloaded, but the SHA-256 digest differs; the download was removed
};

// The digests the manifest states, as hexadecimal digits of either case; an empty sha256 was
// not stated and is not checked.
struct ExpectedDigests {
    std::string md5;
    std::string sha256;
};

// Downloads url into finalPath. A folder that is a symbolic link owned by another user (root
// excepted) is refused: it could lead the download anywhere that user chooses. maxBytes (0: no limit) stops a
// body that would grow beyond it. On any failure or cancel the temporary file is removed and a file already
// at finalPath stays as it was. status receives the HTTP result (+ 10000 after a cancel).
PackageDownloadResult DownloadVerifiedFile(const std::string& url, const std::string& finalPath,
                                           const ExpectedDigests& expected, uint64_t maxBytes,
                                           TQAMInternetAccess::ITQAMInternetAccessCB& callback,
                                           const InternetProxySettings* proxySettings, uint32_t* status);

}  // namespace zavro::update
