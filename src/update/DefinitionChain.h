#pragma once
// Threat-definition packages come as a chain: a full package, then incremental packages each
// leading from one definitions version to the next. These decide how far the chain reaches
// and download its links.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http/InternetProxySettings.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "update/HelperCB.h"
#include "update/PackageDownload.h"
#include "update/QuorlRequestParameters.h"

// True when incremental packages cannot bring definitions of this version up to date.
bool isOutOfDate(int32_t version, const TqXmlQuorlManifest::CQuorl& manifest);

namespace zavro::update {

// Downloads one link into path; stands in for the network in tests.
using ChainLinkDownload = std::function<PackageDownloadResult(
    const TqXmlQuorlManifest::CQuorlPackage& package, int32_t packageVersion, std::string& path)>;

// Walks the manifest once in document order from the requestor's version, downloading every
// package that continues the chain. paths receives the downloaded files. False only when the
// user cancelled: then every file of the chain is deleted, paths is emptied and status loses
// its 10000. A failed link ends the walk and keeps the earlier links.
bool DownloadDefinitionChain(const TqXmlQuorlManifest::CQuorl& manifest,
                             const std::string& requestorPackageVersion, const ChainLinkDownload& download,
                             std::vector<std::string>& paths, uint32_t* status);

}  // namespace zavro::update

// Fetches the manifest and downloads the chain into the download folder; output receives the
// paths joined by "|", cut to outputChars - 1 characters. A failed manifest request is success
// with an empty list; an unreadable manifest fails.
bool HttpManifestDownload(const QuorlRequestParameters& parameters, const std::string& downloadFolder,
                          std::string& output, size_t outputChars, uint32_t* status,
                          QuorlProgressCallback progress, void* userData,
                          const InternetProxySettings* proxySettings);
