/*
 * Parses package.ini text into a PackageInfo in two passes. The first pass reads every key = value
 * line into a map and refuses a line without '=' or a key given twice. The second pass takes each
 * known key out of the map and checks it, and any key left over is reported as unknown. Numbers
 * must be positive integers with nothing after them, the version must begin with two dotted
 * numbers, and both codes must be upper-case braced GUIDs.
 */
#include "PackageInfo.h"

#include <charconv>
#include <map>
#include <sstream>

namespace zavro::product {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// from_chars accepts no leading blank or plus sign, and ptr == end rejects trailing text such as
// 12a.
bool ToInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool IsGuid(const std::string& text) {
    // {8-4-4-4-12}, upper-case hexadecimal as the installer database keeps its codes.
    static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // The pattern is 38 characters long, counting the braces and dashes; lower-case hexadecimal
    // digits fail the check below.
    if (text.size() != sizeof kPattern - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char p = kPattern[i];
        const char c = text[i];
        if (p == 'X' ? !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) : c != p) return false;
    }
    return true;
}

}  // namespace

bool ParsePackageInfo(const std::string& text, PackageInfo& info, std::string& error) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            error = "package.ini line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        const std::string key = Trim(line.substr(0, eq));
        // Values are trimmed as well and may be empty: "product-name =" passes here and in take,
        // and only the numbers, the version and the codes are checked afterwards.
        if (!values.emplace(key, Trim(line.substr(eq + 1))).second) {
            error = "package.ini line " + std::to_string(number) + ": " + key + " given twice";
            return false;
        }
    }
    // Erases each found key from values, so whatever remains after all the takes is an unknown
    // key. A missing optional key leaves out untouched and still returns true.
    auto take = [&](const char* key, std::string& out, bool required) {
        auto it = values.find(key);
        if (it == values.end()) {
            if (required) error = std::string("package.ini: ") + key + " is missing";
            return !required;
        }
        out = it->second;
        values.erase(it);
        return true;
    };
    std::string id, language;
    // The || chain stops at the first missing key, so error names only that one.
    if (!take("product-id", id, true) || !take("product-name", info.productName, true) ||
        !take("publisher", info.publisher, true) || !take("version", info.version, true) ||
        !take("language", language, true) || !take("product-code", info.productCode, true) ||
        !take("upgrade-code", info.upgradeCode, true) || !take("service", info.service, false)) {
        return false;
    }
    if (!values.empty()) {
        error = "package.ini: unknown key " + values.begin()->first;
        return false;
    }
    if (!ToInt(id, info.productId) || info.productId <= 0) {
        error = "package.ini: product-id must be a positive number";
        return false;
    }
    if (!ToInt(language, info.language) || info.language <= 0) {
        error = "package.ini: language must be a positive number";
        return false;
    }
    const auto dot = info.version.find('.');
    // dot2 is the second dot, if there is one. For 5.1.0, dot is 1 and dot2 is 3, giving major 5
    // and minor 1; 5.1 gives the same with dot2 at npos. A version of 5 alone, or 5.x, fails, and
    // text after the second dot is never checked.
    const auto dot2 = info.version.find('.', dot == std::string::npos ? dot : dot + 1);
    if (dot == std::string::npos || !ToInt(info.version.substr(0, dot), info.versionMajor) ||
        !ToInt(info.version.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1),
               info.versionMinor)) {
        error = "package.ini: version must be dotted numbers such as 5.1.0";
        return false;
    }
    if (!IsGuid(info.productCode) || !IsGuid(info.upgradeCode)) {
        error = "package.ini: product-code and upgrade-code must be {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
        return false;
    }
    // Only a slash is refused; an empty service means the package carries no service.
    if (info.service.find('/') != std::string::npos) {
        error = "package.ini: service must be a file name";
        return false;
    }
    return true;
}

}  // namespace zavro::product
