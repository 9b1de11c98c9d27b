#pragma once
// The program's version resource: a translation table and string values keyed by path,
// as the build set them (FileVersion, ProductVersion).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zavro::platform {

struct VersionResource {
    // Each entry: language id in the low 16 bits, code page in the high 16 bits.
    std::vector<uint32_t> translations;
    // Keyed by "\StringFileInfo\<language><codepage>\<name>", both as four hex digits.
    std::map<std::string, std::string> values;
};

// The version resource of the running program: US English, Unicode code page,
// with FileVersion and ProductVersion from the build.
const VersionResource& ProgramVersionResource();

// Reads a version string the way the installer always has: through the first translation
// when the table holds exactly one entry, else through the user's default language and
// code page 04B0. Empty when the resource or the value is missing.
std::string QueryVersionString(const VersionResource& resource, const std::string& name,
                               uint16_t userDefaultLanguage = 0x0409);

}  // namespace zavro::platform
