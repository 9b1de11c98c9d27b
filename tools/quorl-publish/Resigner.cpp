/*
 * Renews the signatures of a site's manifests with the key that made them. RunResign reads the
 * key, derives its public half, collects every manifest through FindManifests, and checks that
 * each has a signature file that verifies under that key. Only when no problem is found does it
 * sign every manifest again, with one shared time and the name "<product>/<package>.xml" taken
 * from its folder and file name.
 */
#include "Resigner.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "KeyFiles.h"
#include "SiteFiles.h"
#include "platform/RegularFileText.h"
#include "update/Minisign.h"

namespace zavro::publish {
namespace {

// Manifests are at most 32,767 bytes; a signature file is four short lines.
constexpr size_t kMaxManifestBytes = 32767;
constexpr size_t kMaxSignatureBytes = 4096;

// One manifest found on the site: its path, the name its signature covers, and its text, which is
// both verified and signed.
struct SiteManifest {
    std::string path;        // below the site folder
    std::string signedName;  // "<product>/<package>.xml"
    std::string text;
};

// Every failure path ends here, which adds a closing line after the problems.
int Fail(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        std::fprintf(stderr, "quorl-publish resign: %s\n", problem.c_str());
    std::fprintf(stderr, "quorl-publish resign: nothing was re-signed\n");
    return 1;
}

// Every manifests/<product>/<package>.xml of the site, in a stable order.
std::vector<SiteManifest> FindManifests(const std::string& siteFolder, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    std::vector<SiteManifest> manifests;
    const fs::path root = fs::path(siteFolder) / "manifests";
    std::error_code error;
    for (const auto& product : fs::directory_iterator(root, error)) {
        // Symbolic links to folders and files are skipped, so only documents physically under
        // manifests/ are signed.
        if (!product.is_directory() || product.is_symlink()) continue;
        for (const auto& file : fs::directory_iterator(product.path(), error)) {
            const fs::path path = file.path();
            if (path.extension() != ".xml" || !file.is_regular_file() || file.is_symlink()) continue;
            SiteManifest manifest;
            manifest.path = path.string();
            manifest.signedName = product.path().filename().string() + "/" + path.filename().string();
            // One byte more than the limit is asked for, so the size test below can tell a file
            // that fits from a larger one.
            const auto text = zavro::platform::ReadRegularFileText(manifest.path, kMaxManifestBytes + 1);
            if (!text || text->size() > kMaxManifestBytes) {
                problems.push_back(manifest.path + " cannot be read, or is larger than a manifest may be");
                continue;
            }
            manifest.text = *text;
            manifests.push_back(std::move(manifest));
        }
    }
    if (error) problems.push_back("cannot read " + root.string() + ": " + error.message());
    // Sorting by path makes the checks, the signing and the printed lines come in the same order
    // on every run, whatever order the directory lists.
    std::sort(manifests.begin(), manifests.end(),
              [](const SiteManifest& a, const SiteManifest& b) { return a.path < b.path; });
    return manifests;
}

}  // namespace

int RunResign(const std::string& siteFolder, const std::string& signKeyPath) {
    std::string error;
    const auto secretKey = ReadSigningKey(signKeyPath, error);
    if (!secretKey) return Fail({error});
    zavro::update::MinisignPublicKey publicKey;
    publicKey.keyId = secretKey->keyId;
    // The public key is built from the key id and the secret key's bytes after the first 32, so
    // the verification below uses the key that will sign.
    std::copy(secretKey->key.begin() + 32, secretKey->key.end(), publicKey.key.begin());

    std::vector<std::string> problems;
    const std::vector<SiteManifest> manifests = FindManifests(siteFolder, problems);
    // A site with no manifests and nothing unreadable still fails, so a wrong site folder is not
    // reported as success.
    if (manifests.empty() && problems.empty())
        problems.push_back("the site " + siteFolder +
                           " has no manifests (manifests/<product>/<package>.xml)");
    // Only what this key signed before is signed again: a document changed on the site since
    // (or put there by someone else) must not come out with a fresh signature.
    for (const SiteManifest& manifest : manifests) {
        const auto signature =
            zavro::platform::ReadRegularFileText(manifest.path + ".minisig", kMaxSignatureBytes);
        if (!signature) {
            problems.push_back(manifest.path +
                               " has no signature to renew; publish it with quorl-publish build");
            continue;
        }
        const auto verified = zavro::update::VerifyMinisign(manifest.text, *signature, {publicKey});
        if (!verified.valid)
            problems.push_back(manifest.path + ": its present signature does not hold under this key (" +
                               verified.error + "); publish it with quorl-publish build");
    }
    if (!problems.empty()) return Fail(problems);

    // One time for all signatures; the final line prints it as a number.
    const std::int64_t now = std::time(nullptr);
    for (const SiteManifest& manifest : manifests) {
        const std::string signature =
            zavro::update::SignMinisign(manifest.text, *secretKey, now, manifest.signedName);
        if (!WriteFileAtomically(manifest.path + ".minisig", signature, error)) return Fail({error});
        std::printf("re-signed %s (file:%s)\n", manifest.path.c_str(), manifest.signedName.c_str());
    }
    std::printf("re-signed %zu manifests at %lld\n", manifests.size(), static_cast<long long>(now));
    return 0;
}

}  // namespace zavro::publish
