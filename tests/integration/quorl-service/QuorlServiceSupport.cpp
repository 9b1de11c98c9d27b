#include "QuorlServiceSupport.h"

#include <chrono>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <thread>

#include "BuildPaths.h"
#include "DaemonLauncher.h"

namespace zavro::test {

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct FixturePackage {
    const char* name;
    size_t size;
};

// Below, at and across the client's read size, and an empty file.
constexpr FixturePackage kFixturePackages[] = {
    {"zavro-setup-5.1.0.bin", 70001}, {"zavro-setup-5.1.2.bin", 16384}, {"defs-100.bin", 1},
    {"defs-101.bin", 40000},          {"fennick-2.0.bin", 0},
};

}  // namespace

ProgramResult RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    TempFolder folder("zavro-quorl-run");
    const std::string outputFile = folder.path() + "/output.txt";
    std::vector<std::string> argv {BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramResult result;
    result.exitCode = RunProgram(argv, outputFile);
    result.output = ReadFile(outputFile);
    return result;
}

ProgramResult PublishSite(const std::string& packages, const std::string& site, const std::string& baseUrl,
                          const std::vector<std::string>& extra) {
    std::vector<std::string> arguments {"build", "--packages", packages, "--site", site, "--base-url", baseUrl};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunBuiltProgram("quorl-publish", arguments);
}

std::string FixtureCatalog() {
    return ReadFile(SourceDir() + "/tests/fixtures/quorl-service/packages.ini");
}

std::vector<std::string> WriteFixturePackages(const std::string& folder) {
    std::vector<std::string> names;
    uint32_t state = 12345;
    for (const FixturePackage& package : kFixturePackages) {
        std::string bytes(package.size, '\0');
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 16);
        }
        WriteFile(folder + "/" + package.name, bytes);
        names.push_back(package.name);
    }
    return names;
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += "0123456789ABCDEF"[digest[i] >> 4];
        text += "0123456789ABCDEF"[digest[i] & 0x0F];
    }
    return text;
}

HttpReply HttpGet(const std::string& url) {
    HttpReply reply;
    CURL* curl = curl_easy_init();
    if (!curl) return reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        const char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
    }
    curl_easy_cleanup(curl);
    return reply;
}

bool QuorlService::Start(std::string& error) {
    if (m_run.path().empty()) {
        error = "no temporary folder for nginx";
        return false;
    }
    DaemonLaunch launch;
    launch.program = "nginx";
    launch.package = "nginx-light";
    launch.outputFile = m_run.path() + "/output.log";
    // The base URL carries the port, so the site is published again for each port tried.
    launch.prepare = [this](const std::vector<uint16_t>& ports, std::string& failure) -> std::vector<std::string> {
        const std::string port = std::to_string(ports[0]);
        const ProgramResult published = PublishSite(m_packages, m_site, "http://127.0.0.1:" + port);
        if (published.exitCode != 0) {
            failure = "quorl-publish failed:\n" + published.output;
            return {};
        }
        const ProgramResult configured = RunBuiltProgram("quorl-nginx-conf", {m_site, port, m_run.path()});
        if (configured.exitCode != 0) {
            failure = "quorl-nginx-conf failed:\n" + configured.output;
            return {};
        }
        return {"-p", m_run.path(), "-c", m_run.path() + "/nginx.conf", "-e", m_run.path() + "/error.log"};
    };
    std::vector<uint16_t> ports;
    if (!LaunchDaemon(launch, m_nginx, ports, error)) return false;
    m_port = ports[0];
    return true;
}

std::string QuorlService::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string QuorlService::Query(const std::string& product, const std::string& package) const {
    return Url("/QUORL/quorl.aspx") + "?product=" + product + "&package=" + package +
           "&stage=0&vendor=Ostrel&language=en&userkey=&appversion=5.0.0&requestorpackageversion=0&siteid=500"
           "&status=&OS=Linux%206.1&SP=0";
}

bool QuorlService::AccessLogContains(const std::string& text) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (ReadFile(m_run.path() + "/access.log").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace zavro::test
