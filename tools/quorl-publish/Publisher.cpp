/*
 * Drives the build command: checks the options, reads the catalog, computes each package's URL and
 * digests, builds the manifests and the nothing-newer answers, then writes the site. Every check
 * runs before the first write, so a bad option, key, catalog or manifest leaves the site as it
 * was. Writing goes packages, manifests, signatures, then removal of every file under the site's
 * two trees that this run did not write, which is how files of an earlier catalog are withdrawn.
 */
#include "Publisher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "Catalog.h"
#include "CatalogValues.h"
#include "KeyFiles.h"
#include "ManifestBuilder.h"
#include "SiteFiles.h"
#include "update/FileDigest.h"

namespace zavro::publish {

namespace {

// Prints each message on its own line and gives exit code 1, so a caller can return the result
// directly.
int Fail(const std::vector<std::string>& errors) {
    for (const std::string& error : errors) std::fprintf(stderr, "quorl-publish: %s\n", error.c_str());
    return 1;
}

int Fail(const std::string& error) {
    return Fail(std::vector<std::string>{error});
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// True when path is folder or lies below it (both resolved as far as they exist).
bool IsWithin(const std::string& path, const std::string& folder) {
    std::error_code code;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, code);
    const std::filesystem::path outer = std::filesystem::weakly_canonical(folder, code);
    // weakly_canonical resolves symbolic links and dot segments for the existing part of each
    // path; the test then asks whether all components of folder begin path: for folder
    // /srv/site/packages, /srv/site/packages/in is within and /srv/site/pack is not.
    const auto [mismatch, unused] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch == outer.end();
}

std::string WithoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// packageCount counts catalog packages, so nothing-newer manifests add to the manifest count but
// not to the package count.
void PrintPublished(const std::vector<ManifestFile>& manifests, const std::string& siteFolder,
                    size_t packageCount) {
    for (const ManifestFile& manifest : manifests) {
        std::printf("%s/%s (%zu package%s)\n", siteFolder.c_str(), manifest.sitePath.c_str(),
                    manifest.packages.size(), manifest.packages.size() == 1 ? "" : "s");
        for (const PublishedPackage* package : manifest.packages) {
            const CatalogEntry& entry = *package->entry;
            std::printf("  %s %s from %s, %s, %llu bytes, MD5 %s\n    %s\n", entry.packageName.c_str(),
                        entry.packageVersion.c_str(), entry.minVersion.c_str(),
                        entry.incremental ? "incremental" : "full",
                        static_cast<unsigned long long>(entry.fileSize), package->md5.c_str(),
                        package->url.c_str());
        }
    }
    std::printf("published %zu package%s in %zu manifest%s\n", packageCount, packageCount == 1 ? "" : "s",
                manifests.size(), manifests.size() == 1 ? "" : "s");
}

}  // namespace

std::string CheckBaseUrl(const std::string& baseUrl) {
    const size_t schemeEnd = baseUrl.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string() : baseUrl.substr(0, schemeEnd);
    // This test must precede the substr below: with no "://" found, schemeEnd + 3 would wrap
    // around and take the wrong text.
    if (scheme != "http" && scheme != "https") return "must begin with http:// or https://";
    const std::string rest = baseUrl.substr(schemeEnd + 3);
    if (rest.empty() || rest[0] == '/' || rest[0] == ':') return "names no host";
    // The loop covers the whole URL, scheme included, so a space, control or non-ASCII byte is
    // refused wherever it appears.
    for (const char c : baseUrl) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return "may hold only visible ASCII characters";
        if (c == '%') return "must not contain \"%\", which the client strips from a manifest";
        if (c == '?' || c == '#') return "must not contain a query or fragment";
    }
    return {};
}

namespace {

// Empty manifests for the "<product>/<package>" pairs the service answers "nothing newer" for.
// False, with one message per pair, when a pair is not usable or the catalog offers packages for it.
bool AddNothingNewerAnswers(const std::vector<std::string>& pairs, std::vector<ManifestFile>& manifests,
                            std::vector<std::string>& errors) {
    // A pair is split at its first "/": "411/tool" gives product 411 and name tool, while "411",
    // "x/tool" or "411/a/b" (a name holding "/") is refused.
    for (const std::string& pair : pairs) {
        const size_t slash = pair.find('/');
        const std::string productText = pair.substr(0, slash);
        const std::string packageName = slash == std::string::npos ? std::string() : pair.substr(slash + 1);
        const auto product = ParseWholeNumber(productText);
        const std::string nameProblem = CheckPackageName(packageName);
        if (slash == std::string::npos || !product || !nameProblem.empty()) {
            errors.push_back("--nothing-newer \"" + pair +
                             "\" is not <product>/<package> (a whole number, then " +
                             "a package name: letters, digits, \".\", \"_\" and \"-\")");
            continue;
        }
        const std::string sitePath = ManifestSitePath(*product, packageName);
        // A pair whose manifest the catalog already fills is refused, since the empty answer would
        // replace that list of packages.
        const bool offered =
            std::any_of(manifests.begin(), manifests.end(),
                        [&](const ManifestFile& manifest) { return manifest.sitePath == sitePath; });
        if (offered) {
            errors.push_back("--nothing-newer " + pair + ": the catalog offers packages for it");
            continue;
        }
        // The answer carries no packages and an empty text, and is written like any other
        // manifest.
        ManifestFile& answer = manifests.emplace_back();
        answer.product = *product;
        answer.packageName = packageName;
        answer.sitePath = sitePath;
    }
    // errors is empty on entry whenever BuildManifests succeeded, so any message added here fails
    // the build.
    return errors.empty();
}

}  // namespace

int RunBuild(const BuildOptions& options) {
    const std::string packagesFolder = WithoutTrailingSlashes(options.packagesFolder);
    const std::string siteFolder = WithoutTrailingSlashes(options.siteFolder);
    if (!IsFolder(packagesFolder)) return Fail("the packages folder " + packagesFolder + " does not exist");
    if (const std::string reason = CheckBaseUrl(options.baseUrl); !reason.empty())
        return Fail("the base URL \"" + options.baseUrl + "\" " + reason);
    // Checked first, so the host always stays.
    const std::string baseUrl = WithoutTrailingSlashes(options.baseUrl);
    // The site's two trees are emptied of whatever the catalog does not list.
    for (const char* tree : {"/manifests", "/packages"}) {
        // RemoveFilesExcept later deletes whatever in these trees this run did not write, which
        // would include the source packages if they lay there.
        if (IsWithin(packagesFolder, siteFolder + tree))
            return Fail("the packages folder must not lie inside " + siteFolder + tree +
                        ", which quorl-publish owns");
    }
    // Read before anything is written, so a key that cannot sign changes nothing on the site.
    std::optional<zavro::update::MinisignSecretKey> signKey;
    if (!options.signKeyPath.empty()) {
        std::string keyError;
        signKey = ReadSigningKey(options.signKeyPath, keyError);
        if (!signKey) return Fail(keyError);
    }
    const std::string catalogPath =
        options.catalogPath.empty() ? packagesFolder + "/" + kCatalogFileName : options.catalogPath;

    std::vector<CatalogEntry> entries;
    CatalogReport report;
    // Notes are printed whether or not the catalog is usable, ahead of its errors.
    const bool catalogOk = ReadCatalog(catalogPath, packagesFolder, entries, report);
    for (const std::string& note : report.notes)
        std::fprintf(stderr, "quorl-publish: note: %s\n", note.c_str());
    if (!catalogOk) return Fail(report.errors);

    std::vector<PublishedPackage> packages;
    // entries is not changed after this point, so each entry pointer stays valid, and the
    // manifests built below point into packages in the same way.
    packages.reserve(entries.size());
    for (const CatalogEntry& entry : entries) {
        PublishedPackage& package = packages.emplace_back();
        package.entry = &entry;
        package.sitePath = PackageSitePath(entry);
        package.url = baseUrl + "/" + package.sitePath;
        // The digests come from the same source file that is placed on the site below.
        const std::string path = packagesFolder + "/" + entry.fileName;
        const auto digest = zavro::update::Md5OfFile(path);
        const auto sha256 = zavro::update::Sha256OfFile(path);
        if (!digest || !sha256) return Fail("cannot read " + path + " to compute its digests");
        package.md5 = *digest;
        package.sha256 = *sha256;
        if (options.md5LowerCase) {
            for (char& c : package.md5) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    std::vector<ManifestFile> manifests;
    std::vector<std::string> errors;
    if (!BuildManifests(packages, manifests, errors)) return Fail(errors);
    if (!AddNothingNewerAnswers(options.nothingNewer, manifests, errors)) return Fail(errors);

    // Packages before manifests, so no manifest names a file that is not there yet.
    std::set<std::string> written;
    std::string error;
    // Taken once, so every signature of this build carries the same time.
    const std::int64_t publishingTime = std::time(nullptr);
    for (const PublishedPackage& package : packages) {
        const std::string destination = siteFolder + "/" + package.sitePath;
        if (!PlaceFileAtomically(packagesFolder + "/" + package.entry->fileName, destination, error))
            return Fail(error);
        written.insert(destination);
    }
    for (const ManifestFile& manifest : manifests) {
        const std::string destination = siteFolder + "/" + manifest.sitePath;
        if (!WriteFileAtomically(destination, manifest.text, error)) return Fail(error);
        written.insert(destination);
        if (!signKey) continue;
        // A signature that an earlier build left beside the manifest is replaced or withdrawn below.
        // The signature names the question the document answers: a client asking for another
        // product or package refuses it.
        const std::string signedName = std::to_string(manifest.product) + "/" + manifest.packageName + ".xml";
        const std::string signature =
            zavro::update::SignMinisign(manifest.text, *signKey, publishingTime, signedName);
        if (!WriteFileAtomically(destination + ".minisig", signature, error)) return Fail(error);
        written.insert(destination + ".minisig");
    }
    // What an earlier catalog published and this one no longer lists must not stay on offer.
    std::vector<std::string> removed;
    for (const char* tree : {"/manifests", "/packages"}) {
        // The keep set holds every package, manifest and signature written above, so a .minisig
        // from an earlier build is removed when this build signs nothing.
        if (!RemoveFilesExcept(siteFolder + tree, written, removed, error)) return Fail(error);
    }
    for (const std::string& path : removed) std::printf("withdrawn %s\n", path.c_str());
    PrintPublished(manifests, siteFolder, packages.size());
    if (signKey) std::printf("signed every manifest (<manifest>.minisig beside it)\n");
    return 0;
}

}  // namespace zavro::publish
