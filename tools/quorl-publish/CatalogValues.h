#pragma once
// Checks for the single values of a package catalog. Each check returns an empty text when the
// value is acceptable, otherwise the reason, phrased to follow the value's name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavro::publish {

// Printable UTF-8 without "%" (the client strips every "%" from a manifest).
std::string CheckText(std::string_view value);

// A decimal 32-bit signed number ("411", "-1"); the value when it is one.
std::optional<int32_t> ParseWholeNumber(std::string_view value);

// A dotted version of decimal numbers that each fit 32 bits ("5.1.2", "101").
std::string CheckDottedVersion(std::string_view value);

// Compares two dotted versions number by number, the shorter one extended with zeros.
// Both must have passed CheckDottedVersion.
int CompareDottedVersions(std::string_view left, std::string_view right);

// A calendar date written YYYY-MM-DD.
std::string CheckDate(std::string_view value);

// Today's date (UTC) as YYYY-MM-DD.
std::string Today();

// Items "name=value" separated by ";", names minOS, minID, maxID in any letter case, each at
// most once; minID and maxID only together, since the client applies a site range only when
// both are given.
std::string CheckPackageTypeData(std::string_view value);

// A package name usable as a file name on the site and in the service query: letters,
// digits, ".", "_" and "-", not made of dots alone.
std::string CheckPackageName(std::string_view value);

// A package file name that can be the last segment of a URL as it stands: a URL needing
// "%"-escapes cannot travel in a manifest, and the client stores the download under this name.
std::string CheckPackageFileName(std::string_view value);

}  // namespace zavro::publish
