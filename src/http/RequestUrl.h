#pragma once
// How a request URL is taken apart: an optional "http://" or "https://" scheme, the host up to
// the first "/" after it (a ":port" stays part of the host), and the path from that "/" on.
// Any other scheme ("ftp://", "file://", "HTTP://") names no server this layer can ask.

#include <optional>
#include <string>
#include <string_view>

namespace zavro::http {

struct RequestUrl {
    std::string host;  // may carry ":port"
    std::string path;  // empty when the URL has no "/" after the host
    bool secure = false;
};

// Whether the URL starts with a scheme other than "http://" and "https://" ("ftp://", "HTTP://").
bool NamesOtherScheme(std::string_view url);

// nullopt when there is no "/" after the host, or the URL has another scheme: then the URL
// names no server.
std::optional<RequestUrl> SplitRequestUrl(std::string_view url);

// The URL sent on the wire: characters that may not appear in a URL (controls, space,
// non-ASCII bytes, and " < > \ ^ ` { | }) are percent-encoded; "%" and the rest go as given.
std::string WireUrl(const RequestUrl& url);

// A copy with every "%" doubled, for texts handed to a printf-style logging method.
std::string DoublePercent(std::string_view text);

}  // namespace zavro::http
