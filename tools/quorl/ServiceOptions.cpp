/*
 * Parses the next-version and download command lines into ServiceOptions. Text and number options
 * are looked up in two tables that pair each name with a pointer to its ServiceOptions member, so
 * adding such an option is one table row; the proxy, its credentials and --folder are handled by
 * name. Every option but --verbose takes the following argument as its value. The proxy is checked
 * only after the loop, once all its parts are known.
 */
#include "ServiceOptions.h"

#include <charconv>
#include <limits>

#include "http/RequestUrl.h"

namespace {

struct TextOption {
    const char* name;
    std::string ServiceOptions::*field;
};

struct NumberOption {
    const char* name;
    int32_t ServiceOptions::*field;
};

constexpr TextOption kTextOptions[] = {
    {"--url", &ServiceOptions::url},
    {"--app-version", &ServiceOptions::appVersion},
    {"--site-id", &ServiceOptions::siteId},
    {"--status", &ServiceOptions::status},
    {"--vendor", &ServiceOptions::vendor},
    {"--package", &ServiceOptions::packageName},
    {"--language", &ServiceOptions::language},
    {"--user-key", &ServiceOptions::userKey},
    {"--requestor-version", &ServiceOptions::requestorVersion},
};

constexpr NumberOption kNumberOptions[] = {
    {"--product", &ServiceOptions::product},
    {"--stage", &ServiceOptions::stage},
};

// Linear search by exact name; nullptr when the table has no such option.
template <typename Option, size_t N>
const Option* Find(const Option (&table)[N], const std::string& name) {
    for (const Option& option : table) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// Decides which names are options at all: any name it rejects is an error, so --folder is unknown
// unless withFolder is set.
bool TakesValue(const std::string& name, bool withFolder) {
    return Find(kTextOptions, name) || Find(kNumberOptions, name) || (withFolder && name == "--folder") ||
           name == "--proxy" || name == "--proxy-user" || name == "--proxy-password";
}

// A whole decimal number, sign allowed, nothing else around it.
bool ReadInt64(const std::string& text, int64_t& value) {
    const char* begin = text.data();
    // std::from_chars accepts a leading '-' but not '+', so '+' is skipped here; "+42" gives 42,
    // while "42x" fails because rest stops short of end, and "" fails on begin == end.
    if (!text.empty() && text[0] == '+') ++begin;
    const char* end = text.data() + text.size();
    const auto [rest, problem] = std::from_chars(begin, end, value);
    return begin != end && problem == std::errc() && rest == end;
}

bool ReadInt32(const std::string& text, int32_t& value) {
    int64_t wide = 0;
    // Out-of-range text such as "3000000000" parses as int64 and is then rejected here rather than
    // wrapped.
    if (!ReadInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

// HOST:PORT; the port follows the last colon, so "[::1]:3128" names an IPv6 proxy.
bool ReadProxy(const std::string& text, ProxyOption& proxy) {
    const size_t colon = text.rfind(':');
    // No colon or an empty host (":3128") is rejected, so a port is always required; "proxy:0" and
    // "proxy:70000" fail the range check.
    if (colon == std::string::npos || colon == 0) return false;
    int64_t port = 0;
    if (!ReadInt64(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    proxy.host = text.substr(0, colon);
    proxy.port = static_cast<int32_t>(port);
    return true;
}

}  // namespace

bool ParseServiceOptions(const std::vector<std::string>& arguments, bool withFolder, ServiceOptions& options,
                         std::string& error) {
    std::optional<std::string> proxyText, user, password;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--verbose" || name == "-v") {
            options.verbose = true;
            continue;
        }
        if (!TakesValue(name, withFolder)) {
            error = name.starts_with("-") ? "unknown option " + name : "unexpected argument " + name;
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = "the option " + name + " needs a value";
            return false;
        }
        // The value is whatever follows, even text starting with "--": "--url --stage" sets url to
        // "--stage". A repeated option keeps its last value.
        const std::string& value = arguments[++i];
        if (const TextOption* option = Find(kTextOptions, name)) {
            options.*option->field = value;
        } else if (const NumberOption* number = Find(kNumberOptions, name)) {
            if (!ReadInt32(value, options.*number->field)) {
                error = name + " takes a whole number, not \"" + value + "\"";
                return false;
            }
        } else if (name == "--folder") {
            options.folder = value;
        } else if (name == "--proxy") {
            proxyText = value;
        } else if (name == "--proxy-user") {
            user = value;
        } else {
            password = value;
        }
    }

    if (options.url.empty()) {
        error = "--url is required";
        return false;
    }
    if (zavro::http::NamesOtherScheme(options.url)) {
        error = "--url takes an http:// or https:// URL, not \"" + options.url + "\"";
        return false;
    }
    // Credentials are kept apart until here so they may come before --proxy.
    if (proxyText) {
        ProxyOption proxy;
        if (!ReadProxy(*proxyText, proxy)) {
            error = "--proxy takes HOST:PORT with a port from 1 to 65535, not \"" + *proxyText + "\"";
            return false;
        }
        proxy.user = user.value_or("");
        proxy.password = password.value_or("");
        options.proxy = proxy;
    } else if (user || password) {
        // Credentials without a proxy would be silently ignored.
        error = "--proxy-user and --proxy-password need --proxy";
        return false;
    }
    return true;
}
