#pragma once
// Small manifests for the selection tests, written as rows.

#include <string>
#include <vector>

#include "lmx/QuorlManifest/QuorlManifest.h"

// typeData and url default to empty, which means no type data and the default URL.
struct PackageRow {
    std::string minVersion;
    std::string packageVersion;
    bool incremental;
    std::string typeData = {};
    std::string url = {};
};

inline TqXmlQuorlManifest::CQuorl BuildManifest(const std::vector<PackageRow>& rows) {
    TqXmlQuorlManifest::CQuorl manifest;
    for (const PackageRow& row : rows) {
        // append returns the new package. Items keep row order, so a row's index is the item index
        // that the selection tests compare against.
        auto& package = manifest.QuorlPackage().append();
        package.SetMinVersion(row.minVersion);
        package.SetPackageVersion(row.packageVersion);
        package.SetIsIncrementalPackage(row.incremental ? 1 : 0);
        package.SetURL(row.url.empty() ? "http://127.0.0.1/packages/" + row.packageVersion : row.url);
        package.SetMD5("00000000000000000000000000000000");
        package.SetFileSize(1);
        package.SetReleaseDate("2026-12-01");
        auto& type = package.MutableQuorlPackageType();
        type.SetPackageType("Software");
        type.SetLanguage("EN");
        // An empty typeData leaves the type data unset instead of setting it to an empty string.
        if (!row.typeData.empty()) type.SetPackageTypeData(row.typeData);
    }
    return manifest;
}
