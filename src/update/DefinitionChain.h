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

enum class ChainOutcome {
    Complete,    // every link the manifest offers was downloaded (none, when nothing is newer)
    LinkFailed,  // a link failed (its cause is kept): the earlier links are downloaded
    Cancelled,   // the user cancelled: nothing is left
    Failed,      // no manifest to walk: the request failed, or its answer was refused or unreadable
};

// Walks the manifest once in document order from the requestor's version, downloading every
// package that continues the chain. paths receives the downloaded files. When the user cancels,
// every file of the chain is deleted, paths is emptied and status loses its 10000. A failed link
// ends the walk and keeps the earlier links.
ChainOutcome DownloadDefinitionChain(const TqXmlQuorlManifest::CQuorl& manifest,
                                     const std::string& requestorPackageVersion,
                                     const ChainLinkDownload& download, std::vector<std::string>& paths,
                                     uint32_t* status);

}  // namespace zavro::update

// Fetches the manifest and downloads the chain into the download folder; output receives the
// paths joined by "|", cut to outputChars - 1 characters. A service that does not answer, or whose
// answer is refused or unreadable, is a failure (its cause kept), never "nothing newer": only a
// trusted answer says that nothing is newer.
zavro::update::ChainOutcome HttpManifestDownload(const QuorlRequestParameters& parameters,
                                                 const std::string& downloadFolder, std::string& output,
                                                 size_t outputChars, uint32_t* status,
                                                 QuorlProgressCallback progress, void* userData,
                                                 const InternetProxySettings* proxySettings);
