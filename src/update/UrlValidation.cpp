/*
 * Parses a URL with libcurl's URL API and accepts it only when it parses as given, names http or
 * https, and has a non-empty host.
 */
#include "update/UrlValidation.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>

namespace {
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

std::unique_ptr<char, TextFree> Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    // A part libcurl cannot supply yields null, which the caller treats as invalid.
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return std::unique_ptr<char, TextFree>(text);
}
}  // namespace

zavro::platform::HRESULT IsValidURL(const std::string& url) {
    using namespace zavro::platform;
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    // No guessing of a scheme: the URL must name http or https itself.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return S_FALSE;
    auto scheme = Part(parsed.get(), CURLUPART_SCHEME);
    auto host = Part(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || !*host.get()) return S_FALSE;
    // The scheme is compared without regard to case, so "HTTPS" passes too.
    if (::strcasecmp(scheme.get(), "http") != 0 && ::strcasecmp(scheme.get(), "https") != 0) return S_FALSE;
    return S_OK;
}
