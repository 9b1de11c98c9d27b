/*
 * Percent-encodes a query value through libcurl and copies the result into a std::string.
 */
#include "http/UrlEscape.h"

#include <curl/curl.h>

#include <climits>

namespace zavro::http {

std::optional<std::string> EscapeQueryValue(std::string_view text) {
    if (text.empty()) return std::string();
    // Each byte can become three characters, so this bound keeps the encoded length within the int
    // that curl takes.
    if (text.size() > INT_MAX / 3) return std::nullopt;
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return std::nullopt;
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

}  // namespace zavro::http
