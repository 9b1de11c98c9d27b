#pragma once
// The build command: a packages folder and its catalog in, a site folder out (manifests and
// package files), ready for a static web server.

#include <string>
#include <vector>

namespace zavro::publish {

struct BuildOptions {
    std::string packagesFolder;
    std::string catalogPath;  // empty: packages.ini in the packages folder
    std::string siteFolder;
    std::string baseUrl;        // where the site folder is served
    bool md5LowerCase = false;  // manifests give digests in upper case unless asked otherwise
    std::string signKeyPath;    // empty: manifests go without a <manifest>.minisig
    // "<product>/<package>" pairs the catalog offers nothing for, answered "nothing newer"
    std::vector<std::string> nothingNewer;
};

// Empty when the base URL can lead package URLs in a manifest; otherwise why not.
std::string CheckBaseUrl(const std::string& baseUrl);

// Publishes and prints what was published; the process exit code (0 or 1). Nothing on the site
// changes unless the whole catalog is usable.
int RunBuild(const BuildOptions& options);

}  // namespace zavro::publish
