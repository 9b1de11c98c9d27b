/*
 * Checks single catalog values, each check returning a readable reason, with an empty string
 * meaning the value is accepted; the catalog reader prefixes that reason with the key and line.
 * Beside the checks are helpers to parse a 32-bit number, split and compare dotted versions,
 * validate a YYYY-MM-DD date and write today's date. A rule the checks share is that nothing may
 * need "%", since a manifest cannot hold it.
 */
#include "CatalogValues.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

#include "lmx/Utf8.h"

namespace zavro::publish {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The pieces of a dotted version; the version has passed CheckDottedVersion.
std::vector<int64_t> VersionNumbers(std::string_view version) {
    // The loop runs while start <= size, so the piece after the last dot is kept: "5.1.2" gives 5,
    // 1, 2. The parse result is not checked because the input passed CheckDottedVersion.
    std::vector<int64_t> numbers;
    size_t start = 0;
    while (start <= version.size()) {
        const size_t dot = std::min(version.find('.', start), version.size());
        int64_t number = 0;
        std::from_chars(version.data() + start, version.data() + dot, number);
        numbers.push_back(number);
        start = dot + 1;
    }
    return numbers;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    // The sizes are compared first, so strncasecmp never reads past either view.
    return left.size() == right.size() && ::strncasecmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace

std::string CheckText(std::string_view value) {
    // UTF-8 validity is checked before the byte scan, so bytes of 0x80 and above pass as parts of
    // valid characters.
    if (lmx::valid_utf8_prefix(value.data(), value.size()) != value.size()) return "is not valid UTF-8";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "contains a control character";
        if (c == '%') return "contains \"%\", which the client strips from a manifest";
    }
    return {};
}

std::optional<int32_t> ParseWholeNumber(std::string_view value) {
    int32_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    // The whole text must be consumed and fit in 32 bits: "-5" passes, while "+5", " 5", "5x" and
    // "2147483648" do not.
    if (value.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

std::string CheckDottedVersion(std::string_view value) {
    if (value.empty()) return "is empty; expected a dotted version such as 5.1.2 or 101";
    size_t start = 0;
    // Each dot-separated piece must be a non-empty run of digits, so "5..1", ".5" and "5." fail
    // and "101" passes.
    while (start <= value.size()) {
        const size_t dot = std::min(value.find('.', start), value.size());
        const std::string_view piece = value.substr(start, dot - start);
        const bool digits = !piece.empty() && std::all_of(piece.begin(), piece.end(),
                                                          [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return "\"" + std::string(value) + "\" is not a dotted version such as 5.1.2 or 101";
        int32_t number = 0;
        if (std::from_chars(piece.data(), piece.data() + piece.size(), number).ec != std::errc())
            return "\"" + std::string(value) + "\" has a number above 2147483647";
        start = dot + 1;
    }
    return {};
}

// The shorter version is padded with zeros, so "5.1" equals "5.1.0". Pieces compare as numbers, so
// "5.10" is above "5.9".
int CompareDottedVersions(std::string_view left, std::string_view right) {
    std::vector<int64_t> a = VersionNumbers(left);
    std::vector<int64_t> b = VersionNumbers(right);
    const size_t length = std::max(a.size(), b.size());
    a.resize(length, 0);
    b.resize(length, 0);
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

std::string CheckDate(std::string_view value) {
    const std::string reason = "\"" + std::string(value) + "\" is not a date written YYYY-MM-DD";
    // Length and dash positions are checked first. year_month_day::ok then refuses impossible
    // days, so "2023-02-29" and "2024-13-01" fail.
    if (value.size() != 10 || value[4] != '-' || value[7] != '-') return reason;
    int year = 0;
    unsigned month = 0, day = 0;
    const auto number = [&](size_t at, size_t length, auto& out) {
        const char* first = value.data() + at;
        const auto [stop, error] = std::from_chars(first, first + length, out);
        return error == std::errc() && stop == first + length;
    };
    // Each number must fill its whole slot, so "2024-1a-05" fails even though it has the right
    // length.
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day)) return reason;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    return date.ok() ? std::string() : reason;
}

std::string Today() {
    // Flooring system_clock to whole days gives the current UTC date, zero-padded as YYYY-MM-DD.
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    return text;
}

std::string CheckPackageTypeData(std::string_view value) {
    static constexpr std::string_view kNames[] = {"minOS", "minID", "maxID"};
    bool seen[std::size(kNames)] = {};
    size_t start = 0;
    // Items are separated by ";" and empty items are skipped, so "minOS=10;;" is accepted. Each
    // name matches case-insensitively and may appear once, and the value starts after the first
    // "=".
    while (start <= value.size()) {
        const size_t end = std::min(value.find(';', start), value.size());
        const std::string_view item = value.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) return "item \"" + std::string(item) + "\" is not name=value";
        const std::string_view name = item.substr(0, equals);
        const std::string_view itemValue = item.substr(equals + 1);
        const auto known =
            std::find_if(std::begin(kNames), std::end(kNames),
                         [&](std::string_view candidate) { return EqualsIgnoringCase(name, candidate); });
        if (known == std::end(kNames))
            return "item \"" + std::string(name) + "\" is unknown (known: minOS, minID, maxID)";
        const size_t index = static_cast<size_t>(known - std::begin(kNames));
        // Messages use the listed spelling of the name, not the one written in the catalog.
        if (seen[index]) return "item " + std::string(*known) + " is given twice";
        seen[index] = true;
        if (itemValue.empty()) return "item " + std::string(*known) + " has no value";
        // Only the minOS value is checked, as a dotted version; minID and maxID only need to be
        // non-empty.
        if (index == 0) {
            const std::string reason = CheckDottedVersion(itemValue);
            if (!reason.empty()) return "item minOS: " + reason;
        }
    }
    // minID and maxID are accepted only as a pair.
    if (seen[1] != seen[2]) return "gives only one of minID and maxID; a site range needs both";
    return {};
}

std::string CheckPackageName(std::string_view value) {
    if (value.empty()) return "is empty";
    if (!std::all_of(value.begin(), value.end(),
                     [](char c) { return IsAsciiLetterOrDigit(c) || c == '.' || c == '_' || c == '-'; }))
        return "\"" + std::string(value) + "\" may hold only letters, digits, \".\", \"_\" and \"-\"";
    // A name made only of dots, such as "." or "..", is refused.
    if (value.find_first_not_of('.') == std::string_view::npos)
        return "\"" + std::string(value) + "\" is not a usable name";
    return {};
}

std::string CheckPackageFileName(std::string_view value) {
    if (value.empty()) return "is empty";
    // "." and ".." are refused first, so a file name can never name the folder itself or its
    // parent.
    if (value == "." || value == "..") return "\"" + std::string(value) + "\" is not a file name";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/') return "\"" + std::string(value) + "\" is not a plain file name (it holds \"/\")";
        if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    }
    // Characters a URL path segment may carry as they are; anything else would need a
    // "%"-escape, and "%" cannot appear in a manifest.
    static constexpr std::string_view kSegmentPunctuation = "-._~!$&'()*+,;=:@";
    // Only the first offending character is reported: "Setup 5.zip" is refused as holding a blank.
    const auto needsEscape = std::find_if(value.begin(), value.end(), [](char c) {
        return !IsAsciiLetterOrDigit(c) && kSegmentPunctuation.find(c) == std::string_view::npos;
    });
    if (needsEscape != value.end()) {
        const auto byte = static_cast<unsigned char>(*needsEscape);
        const std::string shown = *needsEscape == ' ' ? std::string("a blank")
                                  : byte >= 0x80      ? std::string("a non-ASCII character")
                                                      : "\"" + std::string(1, *needsEscape) + "\"";
        return "\"" + std::string(value) + "\" holds " + shown +
               ", which a URL can carry only %-escaped and a manifest cannot hold \"%\"; rename the file "
               "using "
               "letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ only";
    }
    return {};
}

}  // namespace zavro::publish
