#pragma once
// The reference update-distribution service for tests and benchmarks: a packages folder
// published with quorl-publish and served by a real nginx, configured by quorl-nginx-conf, on a
// free loopback port.

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace zavro::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Runs build/bin/<program> with the arguments.
ProgramResult RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments);

// The repository's development key pair, which the clients of a development build trust.
std::string DevelopmentSecretKey();
std::string DevelopmentPublicKey();

enum class SiteSigning { DevelopmentKey, Unsigned };

// Signs a manifest file of a site again with the development key, as signed at the given Unix
// time (now when 0), after a test changed it or to date its signature; false when it cannot.
bool SignManifestFile(const std::string& manifestPath, int64_t signedAt = 0);
// Signs the manifest file with the development key and the trusted comment as given.
bool SignManifestFileWithComment(const std::string& manifestPath, const std::string& trustedComment);

// quorl-publish build with the given folders and base URL, plus extra options. The site is signed
// with the development key unless extra names its own --sign-key or signing is Unsigned.
ProgramResult PublishSite(const std::string& packages, const std::string& site, const std::string& baseUrl,
                          const std::vector<std::string>& extra = {},
                          SiteSigning signing = SiteSigning::DevelopmentKey);

// Publishes a packages folder and serves the site with nginx, configured by quorl-nginx-conf,
// on a free loopback port; nginx is stopped when the object goes away.
class QuorlService {
public:
    // publishOptions: further quorl-publish build options (--sign-key FILE, for instance).
    explicit QuorlService(std::string packagesFolder, std::string siteFolder,
                          std::vector<std::string> publishOptions = {})
        : m_packages(std::move(packagesFolder)),
          m_site(std::move(siteFolder)),
          m_publishOptions(std::move(publishOptions)) {}

    // Before Start: publish the site without signatures.
    void PublishUnsigned() { m_signing = SiteSigning::Unsigned; }

    bool Start(std::string& error);

    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // The service query as the client builds it, for a product and package name.
    std::string Query(const std::string& product, const std::string& package) const;
    // Waits until the access log holds text (nginx writes a record once the reply is sent).
    bool AccessLogContains(const std::string& text) const;

private:
    std::string m_packages;
    std::string m_site;
    std::vector<std::string> m_publishOptions;
    SiteSigning m_signing = SiteSigning::DevelopmentKey;
    TempFolder m_run{"zavro-quorl-nginx"};
    ChildProcess m_nginx;
    uint16_t m_port = 0;
};

}  // namespace zavro::test
