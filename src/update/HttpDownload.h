#pragma once
// The installer-package download: asks the service for the package the requestor needs and
// downloads and verifies it. A true result with an empty path means nothing was to be done.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "update/HelperCB.h"
#include "update/QuorlRequestParameters.h"

// Which package of the manifest is wanted, and which one the service offered.
struct PackageChoice {
    bool fullOnly = false;       // only a full package, never an incremental one
    size_t versionChars = 0;     // the caller's room for the version, terminator included (0: any)
    std::string offeredVersion;  // out: the chosen package's PackageVersion, empty when none
};

bool HttpDownload(const QuorlRequestParameters& parameters, const std::string& downloadFolder,
                  std::string& path, size_t pathChars, uint32_t* status, QuorlProgressCallback progress,
                  void* userData, const InternetProxySettings* proxySettings,
                  PackageChoice* choice = nullptr);

namespace zavro::update {

// Whether a package name is one of the product installer's ("Software", "SoftwareInstaller").
bool IsInstallerPackageName(const std::string& packageName);

}  // namespace zavro::update
