/*
 * Supplies the service tests with their inputs and a way to reach the served site. It reads the
 * checked-in fixture catalog, writes package files of fixed sizes filled with repeatable bytes,
 * and computes upper-case MD5 digests to compare with manifests. It also makes a single GET
 * through libcurl that returns the status, content type and body.
 */
#include "QuorlServiceSupport.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include "support/BuildPaths.h"

namespace zavro::test {

namespace {

// libcurl write callback: returning the full size*count tells libcurl that every byte was taken,
// and any other count would end the transfer with an error.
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

std::string FixtureCatalog() {
    return ReadFile(SourceDir() + "/tests/fixtures/quorl-service/packages.ini");
}

std::vector<std::string> WriteFixturePackages(const std::string& folder) {
    std::vector<std::string> names;
    // A fixed seed, carried on from one file to the next, makes every run write the same bytes
    // while the files still differ from one another.
    uint32_t state = 12345;
    for (const FixturePackage& package : kFixturePackages) {
        std::string bytes(package.size, '\0');
        for (char& byte : bytes) {
            // The unsigned 32-bit state wraps modulo 2^32, and each byte takes bits 16 to 23 of
            // it.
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
    // Status and content type are read only after a completed transfer, so a failed request leaves
    // status at 0 and contentType empty.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        const char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
    }
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace zavro::test
