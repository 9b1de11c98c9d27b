#include "update/Md5File.h"

#include <openssl/evp.h>
#include <strings.h>

#include <cstdio>
#include <memory>

#include "update/QuorlLog.h"

namespace {
constexpr size_t kReadChunk = 16384;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
}  // namespace

namespace zavro::update {

std::optional<std::string> Md5OfFile(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    unsigned char buffer[kReadChunk];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (EVP_DigestUpdate(context.get(), buffer, n) != 1) return std::nullopt;
    }
    if (std::ferror(file.get())) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

}  // namespace zavro::update

using namespace zavro::update;

bool ValidateMD5(const std::string& path, const std::string& expected) {
    const std::string digest = Md5OfFile(path).value_or(std::string());
    if (!digest.empty() && ::strcasecmp(digest.c_str(), expected.c_str()) == 0) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ValidateMD5", "Md5 of file validated.");
        return true;
    }
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "ValidateMD5",
             "Md5(%s) of file failed validation. Download will not be processed.", digest.c_str());
    return false;
}
