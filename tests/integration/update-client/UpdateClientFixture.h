#pragma once
// The update client end to end: a sandbox, a packages folder published with quorl-publish and
// served by nginx on loopback, and calls of libquorl's C interface with what came back.

#include <gtest/gtest.h>
#include <quorl/quorl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/QuorlService.h"
#include "support/TestSandbox.h"

namespace zavro::test {

// One call of a progress function.
struct ProgressCall {
    std::string text;
    int32_t state = 0;
    int32_t total = 0;
    uint32_t current = 0;
    int32_t flag = 0;
};

// Records the progress calls; answers zero (cancel) from the cancelAtCall-th call (1 = the first;
// 0 = never).
struct ProgressRecorder {
    int cancelAtCall = 0;
    std::vector<ProgressCall> calls;

    static uint8_t Callback(void* userData, const char16_t* text, int32_t state, int32_t total,
                            uint32_t current, int32_t* flag);
};

// The request values; the defaults are the installer's.
struct Request {
    std::string package = "Software";
    std::string requestorVersion = "5.0.0";
    int32_t product = 411;
    std::string siteId = "000";
};

struct DownloadOutcome {
    int32_t result = -1;
    uint32_t status = 0;
    std::string path;
    ProgressRecorder progress;
};

struct LookupOutcome {
    int32_t result = -1;
    uint32_t status = 0;
    std::string version;
};

// The libquorl proxy arguments of a test.
struct ProxyArgs {
    std::string host;
    int32_t port = 0;
    std::string user;
    std::string password;
};

// The package files of the fixture catalog and the catalog itself.
const std::string& FixtureCatalog();
std::string PackageBytes(const std::string& fileName);

class UpdateClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string BaseUrl() const { return m_service.Url("/QUORL/quorl.aspx"); }
    // The served manifest of a product's package name, as a file of the site that nginx reads.
    std::string ManifestFile(int32_t product, const std::string& package) const;
    // Rewrites the URL of the package whose URL ends in fileName in a served manifest.
    void ReplacePackageUrl(int32_t product, const std::string& package, const std::string& fileName,
                           const std::string& newUrl);
    // The MD5 attribute of the first package in a served manifest.
    std::string ServedDigest(int32_t product, const std::string& package) const;
    // The URL at which the service serves a package file.
    std::string PackageUrl(int32_t product, const std::string& package, const std::string& fileName) const;

    // QuorlDownload (or QuorlProxyDownload with a proxy) into downloadFolder (default: Downloads()).
    DownloadOutcome Download(const Request& request, int cancelAtCall = 0, const ProxyArgs* proxy = nullptr,
                             std::optional<std::string> downloadFolder = std::nullopt,
                             uint32_t pathChars = 4096);
    // GetNextVersionNumber, or ProxyGetNextVersionNumber with a proxy; the buffer starts as initialText.
    LookupOutcome NextVersion(const Request& request, const ProxyArgs* proxy = nullptr,
                              uint32_t versionChars = 260, const std::string& initialText = {});

    // The download folder, created fresh for the test.
    std::string Downloads() const { return m_sandbox.scratch() + "/downloads"; }
    // The names of the files in a folder, sorted.
    static std::vector<std::string> FolderEntries(const std::string& folder);

    TestSandbox m_sandbox;
    std::string m_packages = m_sandbox.scratch() + "/packages";
    std::string m_site = m_sandbox.scratch() + "/site";
    QuorlService m_service{m_packages, m_site};
};

}  // namespace zavro::test
