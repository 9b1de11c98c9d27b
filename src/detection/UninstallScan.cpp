/*
 * Looks for known security products among the installed programs. ScanUninstallList walks the
 * subkeys of the registry's Uninstall key, reads each entry's DisplayName through a strict size
 * and terminator check, and compares it exactly with every name in kInterferingProducts.
 * FindInterferingPackages then checks the installed Debian packages. Every match goes to the head
 * of the caller's list unless it is already there, and each new match found in the registry is
 * traced to the client log.
 */
#include "detection/UninstallScan.h"

#include <algorithm>
#include <cstring>

#include "detection/InterferingPackages.h"
#include "log/ClientLog.h"
#include "platform/DebianPackages.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/Utf.h"

namespace {

using namespace zavro::platform;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Counted in UTF-16 units, because that is how subkey names are measured below.
constexpr size_t kSubKeyNameChars = 256;
// The largest DisplayName data accepted in bytes, terminator included, which is at most 255 UTF-16
// characters plus the null.
constexpr size_t kDisplayNameBytes = 512;

// "DisplayName" as a 512-byte buffer receives it: a terminated REG_SZ or REG_EXPAND_SZ that fits,
// else empty.
std::string ReadDisplayName(const RegistryKey& key) {
    RegistryValue value;
    if (key.QueryValue("DisplayName", value) != ERROR_SUCCESS) return {};
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
    const auto& d = value.data;
    // The data must have an even length of at least one UTF-16 unit. For example, "AB" with its
    // terminator is 6 bytes and passes, while 5 or 514 bytes return empty.
    if (d.size() > kDisplayNameBytes || d.size() < 2 || d.size() % 2 != 0) return {};
    // The last UTF-16 unit must be the null terminator, so AsString never runs past the data.
    if (d[d.size() - 1] != 0 || d[d.size() - 2] != 0) return {};
    return value.AsString();
}

}  // namespace

const std::array<const char*, 39> CVInstallHelper::kInterferingProducts = {
    "ESET NOD32 Antivirus",
    "Kaspersky Anti-Virus",
    "Kaspersky Torvane",
    "Kaspersky Torvane 2011",
    "McAfee SecurityCenter",
    "3-User McAfee Total Protection",
    "User McAfee Total Protection",
    "3-User McAfee Torvane",
    "User McAfee Torvane",
    "McAfee Torvane",
    "3-User McAfee Total Protection",
    "User McAfee Total Protection",
    "McAfee Total Protection",
    "McAfee AntiVirus Plus",
    "Panda Antivirus",
    "Spy Sweeper",
    "Trend Micro AntiVirus",
    "Trend Micro Titanium",
    "Norton AntiVirus",
    "Norton 360",
    "Norton Torvane",
    "Norman Security Suite",
    "Symantec AntiVirus",
    "CA Torvane Suite",
    "CA Anti-Spyware",
    "CA Anti-Virus",
    "Avira AntiVir",
    "BitDefender Antivirus",
    "ESET Smart Security",
    "AVG ",
    "F-Secure Torvane",
    "BitDefender",
    "Norton Confidential",
    "Spyware Doctor",
    "Ad-Aware",
    "avast! Antivirus",
    "avast! Pro Antivirus",
    "Webroot Antivirus",
    "Avira Premium Security Suite",
};

bool CVInstallHelper::FindInterferingPrograms(std::list<std::string>& list) {
    // The two scans are stored before they are combined, so the package scan still runs when the
    // registry scan found something. Writing `a || b` would skip it.
    const bool foundInUninstallList = ScanUninstallList(list);
    const bool foundAsPackage = FindInterferingPackages(InstalledDebianPackages(), list);
    return foundInUninstallList || foundAsPackage;
}

bool CVInstallHelper::ScanUninstallList(std::list<std::string>& list) {
    RegistryKey uninstall;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kUninstallKey, uninstall) != ERROR_SUCCESS)
        return false;
    bool found = false;
    std::string name;
    for (uint32_t index = 0;; ++index) {
        const uint32_t rc = uninstall.EnumSubKey(index, name);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // A vanished or unreadable key gives the same error for every index: stop instead of spinning.
        if (rc != ERROR_SUCCESS) break;
        // A name longer than the 256-character buffer cannot be read: that entry is skipped.
        if (Utf8ToUtf16(name).size() >= kSubKeyNameChars) continue;
        RegistryKey entry;
        if (RegistryKey::Open(RegistryHive::LocalMachine, std::string(kUninstallKey) + "\\" + name, entry) !=
            ERROR_SUCCESS) {
            break;  // an entry we may not open ends the scan; what was found so far counts
        }
        // An entry without a usable DisplayName gives an empty string, which matches no product.
        const std::string displayName = ReadDisplayName(entry);
        for (const char* product : kInterferingProducts) {
            if (displayName != product) continue;
            // Searching the list before the push keeps each display name once in list, including
            // names the caller put there and names matched again by a later entry.
            if (std::find(list.begin(), list.end(), displayName) == list.end()) {
                list.push_front(displayName);
                found = true;
                ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CVInstallHelper::FindInterferingPrograms",
                          "Interfering program installed: \"%s\" (%s).", displayName.c_str(), name.c_str());
            }
        }
    }
    return found;
}
