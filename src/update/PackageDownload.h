#pragma once
// Downloading one package from a manifest into the download folder, with its MD5 check.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "update/HelperCB.h"

namespace zavro::update {

enum class PackageDownloadResult {
    Verified,     // downloaded, and its digest matches the manifest
    HttpFailure,  // the request failed (a partial file is left), or the URL names no plain file
    Cancelled,    // the progress function cancelled; the partial file is gone
    Md5Mismatch,  // downloaded, but the digest differs (the caller deletes the file)
};

}  // namespace zavro::update

// Downloads the package to folder + the URL's last segment; path receives that path (cut to
// pathChars - 1 characters). status receives the HTTP result (+ 10000 after a cancel).
zavro::update::PackageDownloadResult DownloadQuorlPackage(const TqXmlQuorlManifest::CQuorlPackage& package,
                                                          const std::u16string& progressText,
                                                          const std::string& folder, std::string& path,
                                                          size_t pathChars, uint32_t* status,
                                                          QuorlProgressCallback progress, void* userData,
                                                          const InternetProxySettings* proxySettings);
