/*
 * Writes and removes the product's registry registrations: the VODUZad key, the product's
 * Uninstall entry and its installer-database entry. RegisterProduct first captures every key it
 * will touch into the caller's RegistrySnapshot. It then drops the entries of older product codes
 * under the same upgrade code and writes the new values, and RegistrySnapshot::Restore can undo
 * all of it. UnregisterProduct drops each Uninstall entry whose InstallLocation equals the
 * INSTALLDIR that RegisteredInstallDir reads. It deletes the VODUZad key holding that value only
 * at the end.
 */
#include "ProductRegistration.h"

#include <ctime>

#include "InstallerDatabaseEntry.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace zavro::product {

using platform::RegistryHive;
using platform::RegistryKey;

namespace {

// The value the setup program's install decision reads to recognise the sibling product; this
// product names itself.
constexpr const char* kProductValue = "ZAVRO";

// The product's key path: the Uninstall key, a backslash, then productCode.
std::string UninstallEntry(const std::string& productCode) {
    return std::string(kUninstallKey) + "\\" + productCode;
}

// Local date as YYYYMMDD; localtime_r fills a local std::tm instead of localtime's shared static
// one.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// Double quotes keep a folder name with spaces as one word of the uninstall command.
std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Stops at the first value that fails; values written before it stay written.
bool WriteStrings(RegistryKey& key, std::initializer_list<std::pair<const char*, std::string>> values,
                  std::string& error) {
    for (const auto& [name, value] : values) {
        if (key.SetString(name, value) != 0) {
            error = "cannot write the registry value " + key.path() + "\\" + name;
            return false;
        }
    }
    return true;
}

// Same as WriteStrings, for DWORD values.
bool WriteDWords(RegistryKey& key, std::initializer_list<std::pair<const char*, uint32_t>> values,
                 std::string& error) {
    for (const auto& [name, value] : values) {
        if (key.SetDWord(name, value) != 0) {
            error = "cannot write the registry value " + key.path() + "\\" + name;
            return false;
        }
    }
    return true;
}

}  // namespace

bool RegisterProduct(const PackageInfo& info, const ProductLayout& layout, uint64_t installedBytes,
                     RegistrySnapshot& snapshot, std::string& error) {
    // All three captures come before any write, so a failed capture leaves the registry unchanged.
    if (!snapshot.Capture(RegistryHive::LocalMachine, kVoduzadKey, error) ||
        !snapshot.Capture(RegistryHive::LocalMachine, UninstallEntry(info.productCode), error) ||
        !CaptureInstallerDatabaseEntry(info.productCode, snapshot, error)) {
        return false;
    }
    // Older versions of the product (other product codes under the same upgrade code) are
    // replaced by this one: their entries go.
    for (const std::string& older : RelatedProductCodes(info.upgradeCode)) {
        // The current code's own entries were captured above and are rewritten below, not removed.
        if (older == info.productCode) continue;
        if (!snapshot.Capture(RegistryHive::LocalMachine, UninstallEntry(older), error) ||
            !CaptureInstallerDatabaseEntry(older, snapshot, error) ||
            !RemoveInstallerDatabaseEntry(older, error)) {
            return false;
        }
        // Its result is ignored; the capture just before lets Restore bring the entry back.
        RegistryKey::DeleteTree(RegistryHive::LocalMachine, UninstallEntry(older));
    }

    RegistryKey voduzad;
    if (RegistryKey::Create(RegistryHive::LocalMachine, kVoduzadKey, voduzad) != 0) {
        error = std::string("cannot create HKLM\\") + kVoduzadKey;
        return false;
    }
    // InstallEXEName belongs to the setup program and stays as it is.
    if (!WriteStrings(voduzad,
                      {{"INSTALLDIR", layout.installDir},
                       {"Product", kProductValue},
                       {"Company", info.publisher},
                       {"Version", info.version}},
                      error)) {
        return false;
    }

    RegistryKey uninstall;
    if (RegistryKey::Create(RegistryHive::LocalMachine, UninstallEntry(info.productCode), uninstall) != 0) {
        error = "cannot create HKLM\\" + UninstallEntry(info.productCode);
        return false;
    }
    // Both uninstall strings run the package program kept in the install folder, with --uninstall.
    const std::string uninstaller = Quoted(layout.installDir + "/" + kUninstallerName);
    // EstimatedSize is in KiB rounded up: 1025 bytes give 2, 0 bytes give 0. Any failing value
    // stops the writes and returns false.
    if (!WriteStrings(uninstall,
                      {{"DisplayName", info.productName},
                       {"DisplayVersion", info.version},
                       {"Publisher", info.publisher},
                       {"InstallLocation", layout.installDir},
                       {"InstallDate", Today()},
                       {"UninstallString", uninstaller + " --uninstall"},
                       {"QuietUninstallString", uninstaller + " --uninstall"},
                       {"DisplayIcon", layout.installDir + "/tqamui"}},
                      error) ||
        !WriteDWords(uninstall,
                     {{"VersionMajor", static_cast<uint32_t>(info.versionMajor)},
                      {"VersionMinor", static_cast<uint32_t>(info.versionMinor)},
                      {"Language", static_cast<uint32_t>(info.language)},
                      {"EstimatedSize", static_cast<uint32_t>((installedBytes + 1023) / 1024)},
                      {"NoModify", 1},
                      {"NoRepair", 1}},
                     error)) {
        return false;
    }
    // Written last, only after both keys were written.
    return WriteInstallerDatabaseEntry(info, layout.installDir, error);
}

bool UnregisterProduct(std::string& error) {
    // Every Uninstall entry that points at the uninstaller of this product goes, with its
    // installer-database entry.
    const std::string installDir = RegisteredInstallDir();
    RegistryKey list;
    std::vector<std::string> codes;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kUninstallKey, list) == 0) {
        std::string code;
        // Indices count up until EnumSubKey fails. Matches are only collected here and deleted
        // after the loop, so deleting never shifts the enumeration.
        for (uint32_t i = 0; list.EnumSubKey(i, code) == 0; ++i) {
            RegistryKey entry;
            std::string location;
            if (RegistryKey::Open(RegistryHive::LocalMachine, UninstallEntry(code), entry) == 0 &&
                entry.QueryString("InstallLocation", location) == 0 && !installDir.empty() &&
                location == installDir) {
                codes.push_back(code);
            }
        }
    }
    bool ok = true;
    // Each failure is recorded but the remaining removals still run; error keeps the last message.
    for (const std::string& code : codes) {
        if (!RemoveInstallerDatabaseEntry(code, error)) ok = false;
        const uint32_t rc = RegistryKey::DeleteTree(RegistryHive::LocalMachine, UninstallEntry(code));
        // An entry that is already gone counts as removed.
        if (rc != 0 && rc != platform::ERROR_FILE_NOT_FOUND) {
            error = "cannot remove HKLM\\" + UninstallEntry(code);
            ok = false;
        }
    }
    const uint32_t rc = RegistryKey::DeleteTree(RegistryHive::LocalMachine, kVoduzadKey);
    if (rc != 0 && rc != platform::ERROR_FILE_NOT_FOUND) {
        error = std::string("cannot remove HKLM\\") + kVoduzadKey;
        ok = false;
    }
    return ok;
}

// Empty both when the key is missing and when it has no INSTALLDIR string.
std::string RegisteredInstallDir() {
    RegistryKey key;
    std::string installDir;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kVoduzadKey, key) != 0 ||
        key.QueryString("INSTALLDIR", installDir) != 0) {
        return {};
    }
    return installDir;
}

}  // namespace zavro::product
