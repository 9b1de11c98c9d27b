/*
 * Turns the published packages into manifest documents, one per product and package name, and
 * rejects any document the client could not use. BuildManifests first groups the packages, keeping
 * the order in which each pair and each package first appear, then fills one XML document per
 * group through FillPackage, serializes it, and hands the text to Unusable, which applies the
 * client's limits and parses the text back. Manifests hold pointers into the packages vector, so
 * that vector must not change while they are in use.
 */
#include "ManifestBuilder.h"

#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "lmx/Serialization.h"

namespace zavro::publish {

namespace {

// Copies one catalog entry, with its URL and digests, into a manifest package element; the type
// data is set only when the catalog gives it.
void FillPackage(const PublishedPackage& published, TqXmlQuorlManifest::CQuorlPackage& package) {
    const CatalogEntry& entry = *published.entry;
    package.SetMinVersion(entry.minVersion);
    package.SetPackageVersion(entry.packageVersion);
    package.SetURL(published.url);
    package.SetMD5(published.md5);
    package.SetFileSize(static_cast<int32_t>(entry.fileSize));
    package.SetReleaseDate(entry.releaseDate);
    package.SetIsIncrementalPackage(entry.incremental ? 1 : 0);
    package.SetSHA256(published.sha256);
    TqXmlQuorlManifest::CQuorlPackageType& type = package.MutableQuorlPackageType();
    type.SetPackageType(entry.packageType);
    type.SetLanguage(entry.language);
    if (entry.packageTypeData) type.SetPackageTypeData(*entry.packageTypeData);
}

// Empty when the client can take the manifest as written; otherwise what stands in the way.
std::string Unusable(const ManifestFile& manifest) {
    // The size test comes first, and its message names the product and package whose list must
    // shrink.
    if (manifest.text.size() > kLargestManifest)
        return "would be " + std::to_string(manifest.text.size()) + " bytes, but the client reads at most " +
               std::to_string(kLargestManifest) + "; list fewer packages under product " +
               std::to_string(manifest.product) + ", package " + manifest.packageName;
    if (manifest.text.find('%') != std::string::npos)
        return "would contain \"%\", which the client strips before reading";
    // The parse below reads the text as a C string, so a zero byte would silently cut it short; it
    // is refused here instead.
    if (manifest.text.find('\0') != std::string::npos)
        return "would contain a zero byte, where the client stops reading";
    // Read it back as the client will, so that a manifest we publish is one it accepts.
    TqXmlQuorlManifest::CQuorl parsed;
    int code = 0;
    std::string errorText;
    if (!TqXmlQuorlManifest::ParseQuorlManifest(parsed, manifest.text.c_str(), &code, &errorText))
        return "does not read back (code " + std::to_string(code) + "): " + errorText;
    // A parse that succeeds but yields fewer packages than were written means the client would see
    // a shorter list.
    if (parsed.QuorlPackage().size() != manifest.packages.size())
        return "does not read back with all its packages";
    return {};
}

}  // namespace

std::string PackageSitePath(const CatalogEntry& entry) {
    return "packages/" + std::to_string(entry.product) + "/" + entry.packageName + "/" + entry.fileName;
}

std::string ManifestSitePath(int32_t product, const std::string& packageName) {
    return "manifests/" + std::to_string(product) + "/" + packageName + ".xml";
}

bool BuildManifests(const std::vector<PublishedPackage>& packages, std::vector<ManifestFile>& manifests,
                    std::vector<std::string>& errors) {
    manifests.clear();
    for (const PublishedPackage& package : packages) {
        const CatalogEntry& entry = *package.entry;
        ManifestFile* manifest = nullptr;
        // A linear search over the manifests built so far: entries for (7, x), (7, y), (7, x) in
        // that order give two manifests, 7/x listing the first and third entry, then 7/y.
        for (ManifestFile& existing : manifests) {
            if (existing.product == entry.product && existing.packageName == entry.packageName)
                manifest = &existing;
        }
        if (!manifest) {
            manifest = &manifests.emplace_back();
            manifest->product = entry.product;
            manifest->packageName = entry.packageName;
            manifest->sitePath = ManifestSitePath(entry.product, entry.packageName);
        }
        manifest->packages.push_back(&package);
    }

    const size_t errorsBefore = errors.size();
    for (ManifestFile& manifest : manifests) {
        TqXmlQuorlManifest::CQuorl document;
        for (const PublishedPackage* package : manifest.packages)
            FillPackage(*package, document.QuorlPackage().append());
        int code = 0;
        std::string errorText;
        if (!lmx::SerializeUtf8(document, manifest.text, &code, &errorText)) {
            errors.push_back(manifest.sitePath + " could not be written (code " + std::to_string(code) +
                             "): " + errorText);
            // A text that failed to serialize is not checked further; only the serialization error
            // is reported for it.
            continue;
        }
        const std::string reason = Unusable(manifest);
        if (!reason.empty()) errors.push_back(manifest.sitePath + " " + reason);
    }
    // Success means this call added no message; errors already in the vector before the call do
    // not count against it.
    return errors.size() == errorsBefore;
}

}  // namespace zavro::publish
