/*
 * Runs the repository's built tools and stands up a published update site behind a real nginx for
 * tests. RunBuiltProgram is the single way tools are run, and PublishSite and QuorlService::Start
 * both go through it. The two signing helpers instead sign a manifest in-process with the
 * development secret key. Start hands LaunchDaemon a prepare callback that, for a candidate port,
 * publishes the site with that port in its base URL and writes an nginx configuration into the run
 * folder. The port kept afterwards backs Url, Query and the access-log polling, so those only make
 * sense after Start succeeds.
 */
#include "QuorlService.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "BuildPaths.h"
#include "DaemonLauncher.h"
#include "update/Minisign.h"

namespace zavro::test {

// Output is captured through a file in a fresh temporary folder and read back into the result
// before the folder goes out of scope.
ProgramResult RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    TempFolder folder("zavro-quorl-run");
    const std::string outputFile = folder.path() + "/output.txt";
    std::vector<std::string> argv{BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramResult result;
    result.exitCode = RunProgram(argv, outputFile);
    result.output = ReadFile(outputFile);
    return result;
}

std::string DevelopmentSecretKey() {
    return SourceDir() + "/keys/development/publisher.key";
}

std::string DevelopmentPublicKey() {
    return SourceDir() + "/keys/development/publisher.pub";
}

bool SignManifestFile(const std::string& manifestPath, int64_t signedAt) {
    const auto key = update::ParseMinisignSecretKey(ReadFile(DevelopmentSecretKey()), nullptr);
    // Fails without writing anything when the development key cannot be parsed or the manifest
    // does not exist.
    if (!key || !FileExists(manifestPath)) return false;
    // A signedAt of 0 means the current time; any other value, negative ones included, is used as
    // given.
    const int64_t when = signedAt != 0 ? signedAt : static_cast<int64_t>(std::time(nullptr));
    // The question the manifest answers: manifests/<product>/<package>.xml.
    const std::filesystem::path path(manifestPath);
    // For /srv/site/manifests/prod/pkg.xml this gives prod/pkg.xml: the parent folder's name and
    // the file name, joined by a slash.
    const std::string name = path.parent_path().filename().string() + "/" + path.filename().string();
    // The signature goes next to the manifest, with .minisig appended to its path; the result is
    // WriteFile's success.
    return WriteFile(manifestPath + ".minisig",
                     update::SignMinisign(ReadFile(manifestPath), *key, when, name));
}

bool SignManifestFileWithComment(const std::string& manifestPath, const std::string& trustedComment) {
    const auto key = update::ParseMinisignSecretKey(ReadFile(DevelopmentSecretKey()), nullptr);
    if (!key || !FileExists(manifestPath)) return false;
    // Same preconditions as SignManifestFile, but the trusted comment is taken as given instead of
    // being built from a time and a name.
    return WriteFile(manifestPath + ".minisig",
                     update::SignMinisignWithComment(ReadFile(manifestPath), *key, trustedComment));
}

ProgramResult PublishSite(const std::string& packages, const std::string& site, const std::string& baseUrl,
                          const std::vector<std::string>& extra, SiteSigning signing) {
    std::vector<std::string> arguments{"build", "--packages", packages, "--site",
                                       site,    "--base-url", baseUrl};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Only an element exactly equal to --sign-key counts as the caller's own key, and then no
    // development key is added. With Unsigned, no key is added, but a --sign-key in extra still
    // passes through.
    const bool ownKey = std::find(extra.begin(), extra.end(), "--sign-key") != extra.end();
    if (signing == SiteSigning::DevelopmentKey && !ownKey) {
        arguments.insert(arguments.end(), {"--sign-key", DevelopmentSecretKey()});
    }
    return RunBuiltProgram("quorl-publish", arguments);
}

bool QuorlService::Start(std::string& error) {
    // Without a run folder there is nowhere to put the configuration, the logs or the output, so
    // nothing is launched.
    if (m_run.path().empty()) {
        error = "no temporary folder for nginx";
        return false;
    }
    DaemonLaunch launch;
    launch.program = "nginx";
    launch.package = "nginx-light";
    launch.outputFile = m_run.path() + "/output.log";
    // The base URL carries the port, so the site is published again for each port tried.
    launch.prepare = [this](const std::vector<uint16_t>& ports,
                            std::string& failure) -> std::vector<std::string> {
        // Only the first candidate port is used, and it goes into both the published base URL and
        // the nginx configuration so that the two agree.
        const std::string port = std::to_string(ports[0]);
        const ProgramResult published =
            PublishSite(m_packages, m_site, "http://127.0.0.1:" + port, m_publishOptions, m_signing);
        if (published.exitCode != 0) {
            failure = "quorl-publish failed:\n" + published.output;
            // An empty argument list, with failure set, reports that this attempt could not be
            // prepared.
            return {};
        }
        const ProgramResult configured = RunBuiltProgram("quorl-nginx-conf", {m_site, port, m_run.path()});
        if (configured.exitCode != 0) {
            failure = "quorl-nginx-conf failed:\n" + configured.output;
            return {};
        }
        // These are standard nginx options: -p makes the run folder the prefix for relative paths,
        // -c picks the generated configuration, and -e sends the early error log into the run
        // folder too.
        return {"-p", m_run.path(), "-c", m_run.path() + "/nginx.conf", "-e", m_run.path() + "/error.log"};
    };
    std::vector<uint16_t> ports;
    if (!LaunchDaemon(launch, m_nginx, ports, error)) return false;
    // LaunchDaemon fills ports with the ports it settled on; the first is kept for Url, Query and
    // the access log.
    m_port = ports[0];
    return true;
}

std::string QuorlService::Url(const std::string& path) const {
    // Before a successful Start, m_port is 0, so the URL names port 0.
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string QuorlService::Query(const std::string& product, const std::string& package) const {
    // Only product and package vary, and they are inserted as given, without escaping; every other
    // parameter is fixed.
    return Url("/QUORL/quorl.aspx") + "?product=" + product + "&package=" + package +
           "&stage=0&vendor=Ostrel&language=en&userkey=&appversion=5.0.0&requestorpackageversion=0&siteid=500"
           "&status=&OS=Linux%206.1&SP=0";
}

bool QuorlService::AccessLogContains(const std::string& text) const {
    // Polls the whole log up to 100 times, 50 ms apart, so it gives up after about five seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (ReadFile(m_run.path() + "/access.log").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace zavro::test
