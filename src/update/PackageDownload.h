#pragma once
// Downloading one package from a manifest into the download folder, with its digest checks
// (MD5, and SHA-256 when the manifest states one).

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "update/HelperCB.h"
#include "update/VerifiedDownload.h"

// Downloads the package to folder + the URL's last segment; path receives that path (cut to
// pathChars - 1 characters). status receives the HTTP result (+ 10000 after a cancel). The file
// appears under that path only complete and verified; any other outcome leaves the folder as
// it was (a body longer than the package's FileSize stops at once).
zavro::update::PackageDownloadResult DownloadQuorlPackage(const TqXmlQuorlManifest::CQuorlPackage& package,
                                                          const std::u16string& progressText,
                                                          const std::string& folder, std::string& path,
                                                          size_t pathChars, uint32_t* status,
                                                          QuorlProgressCallback progress, void* userData,
                                                          const InternetProxySettings* proxySettings);
