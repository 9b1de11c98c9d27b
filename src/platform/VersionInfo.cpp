/*
 * Builds the program's version resource once and looks strings up in any resource. Each lookup
 * assembles the same path key its values use, with the language and code page taken either from
 * the only translation entry or from the caller.
 */
#include "platform/VersionInfo.h"

#include <cstdio>

namespace zavro::platform {

const VersionResource& ProgramVersionResource() {
    static const VersionResource resource = [] {
        VersionResource r;
        r.translations.push_back(0x04B00409);
        r.values["\\StringFileInfo\\040904B0\\FileVersion"] = ZAVRO_FILE_VERSION;
        r.values["\\StringFileInfo\\040904B0\\ProductVersion"] = ZAVRO_PRODUCT_VERSION;
        r.values["\\StringFileInfo\\040904B0\\ProductName"] = "ZAVRO Setup";
        return r;
    }();
    return resource;
}

std::string QueryVersionString(const VersionResource& resource, const std::string& name,
                               uint16_t userDefaultLanguage) {
    char path[256];
    // The translation query yields 4 bytes only when the table holds exactly one entry.
    if (resource.translations.size() == 1) {
        const uint32_t v = resource.translations.front();
        // The entry holds the code page high and the language low; 0x04B00409 prints as 04 09 04
        // B0, the "040904B0" used by the keys above.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%02X%02X%02X%02X\\%s", (v >> 8) & 0xFF, v & 0xFF,
                      v >> 24, (v >> 16) & 0xFF, name.c_str());
    } else {
        // With the default 0x0409 this is "040904B0" too; another language finds no key and
        // returns empty.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X04B0\\%s", userDefaultLanguage, name.c_str());
    }
    auto it = resource.values.find(path);
    return it == resource.values.end() ? std::string() : it->second;
}

}  // namespace zavro::platform
