#pragma once
// The manifests of a site: one per product and package name, listing its packages in the
// catalog's order (the client's selection depends on that order).

#include <cstdint>
#include <string>
#include <vector>

#include "Catalog.h"

namespace zavro::publish {

// The client reads a manifest as at most this many bytes.
inline constexpr size_t kLargestManifest = 32767;

struct PublishedPackage {
    const CatalogEntry* entry = nullptr;
    std::string sitePath;  // "packages/<product>/<package name>/<file>"
    std::string url;
    std::string md5;
    std::string sha256;
};

struct ManifestFile {
    int32_t product = 0;
    std::string packageName;
    std::string sitePath;  // "manifests/<product>/<package name>.xml"
    std::vector<const PublishedPackage*> packages;
    std::string text;  // UTF-8 XML
};

// Where a package and a manifest lie below the site folder.
std::string PackageSitePath(const CatalogEntry& entry);
std::string ManifestSitePath(int32_t product, const std::string& packageName);

// Groups the packages into manifests (in order of first appearance) and writes their texts.
// False, with one message per manifest, when a manifest is one the client cannot use.
bool BuildManifests(const std::vector<PublishedPackage>& packages, std::vector<ManifestFile>& manifests,
                    std::vector<std::string>& errors);

}  // namespace zavro::publish
