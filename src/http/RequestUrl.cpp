/*
 * Splits a request URL into a secure flag, a host and a path, rebuilds the percent-escaped form
 * sent on the wire, and doubles "%" for log formats. SplitRequestUrl consults NamesOtherScheme
 * only when neither lowercase prefix matches, so a URL with no scheme at all still splits into
 * host and path.
 */
#include "http/RequestUrl.h"

#include <cctype>

namespace zavro::http {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

bool NeedsEscape(unsigned char c) {
    // Controls, space, DEL and every byte above 0x7F are escaped. "%" itself is not, so an escape
    // already in the URL passes through unchanged.
    if (c <= 0x20 || c >= 0x7F) return true;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            out += '%';
            // The high nibble comes first, then the low one: a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

bool NamesOtherScheme(std::string_view url) {
    if (url.starts_with(kHttp) || url.starts_with(kHttps)) return false;
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (unsigned char c : scheme) {
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::optional<RequestUrl> SplitRequestUrl(std::string_view url) {
    RequestUrl parts;
    if (url.starts_with(kHttp)) {
        url.remove_prefix(kHttp.size());
    } else if (url.starts_with(kHttps)) {
        url.remove_prefix(kHttps.size());
        parts.secure = true;
    } else if (NamesOtherScheme(url)) {
        return std::nullopt;
    }
    const size_t slash = url.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    parts.host = url.substr(0, slash);
    parts.path = url.substr(slash);
    return parts;
}

std::string WireUrl(const RequestUrl& url) {
    std::string out = url.secure ? std::string(kHttps) : std::string(kHttp);
    AppendEscaped(out, url.host);
    AppendEscaped(out, url.path);
    return out;
}

std::string DoublePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace zavro::http
