/*
 * Keeps a product's record in a registry-kept installer database in the machine hive. Each product
 * code has a key holding its string properties, and each upgrade code has a key whose value names
 * are the related product codes. WriteInstallerDatabaseEntry creates both keys and fills them, and
 * RelatedProductCodes reads the value names back. CaptureInstallerDatabaseEntry snapshots the
 * product key and the whole upgrade-codes tree so a change can be undone.
 * RemoveInstallerDatabaseEntry first unlinks the product code from every upgrade key, then deletes
 * the product key.
 */
#include "InstallerDatabaseEntry.h"

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace zavro::product {

using platform::RegistryHive;
using platform::RegistryKey;

namespace {

// The installer database's layout in the machine hive.
constexpr const char* kProductsKey = "Software\\ZAVRO\\InstallerDatabase\\Products";
constexpr const char* kUpgradeCodesKey = "Software\\ZAVRO\\InstallerDatabase\\UpgradeCodes";
// The installer database's "installed for the machine" state.
constexpr const char* kStateInstalled = "5";

std::string ProductKey(const std::string& productCode) {
    return std::string(kProductsKey) + "\\" + productCode;
}

std::string UpgradeKey(const std::string& upgradeCode) {
    return std::string(kUpgradeCodesKey) + "\\" + upgradeCode;
}

}  // namespace

// An unopenable upgrade key yields an empty list, so "no related product" and "cannot read" look
// the same to the caller; only value names are collected, and the value data is discarded.
std::vector<std::string> RelatedProductCodes(const std::string& upgradeCode) {
    std::vector<std::string> codes;
    RegistryKey related;
    if (RegistryKey::Open(RegistryHive::LocalMachine, UpgradeKey(upgradeCode), related) != 0) return codes;
    std::string code;
    platform::RegistryValue ignored;
    // Enumeration stops at the first nonzero return, which covers both running out of values and
    // any read error.
    for (uint32_t i = 0; related.EnumValue(i, code, ignored) == 0; ++i) codes.push_back(code);
    return codes;
}

// The whole upgrade-codes tree is captured because removal touches every upgrade key. The && means
// the upgrade codes are not captured when the product capture fails, and error then holds that
// first failure.
bool CaptureInstallerDatabaseEntry(const std::string& productCode, RegistrySnapshot& snapshot,
                                   std::string& error) {
    // The upgrade-code keys relate codes to products: all of them are captured, they are few.
    return snapshot.Capture(RegistryHive::LocalMachine, ProductKey(productCode), error) &&
           snapshot.Capture(RegistryHive::LocalMachine, kUpgradeCodesKey, error);
}

bool WriteInstallerDatabaseEntry(const PackageInfo& info, const std::string& installDir, std::string& error) {
    RegistryKey product;
    RegistryKey upgrade;
    // Both keys exist before any property is written. If a property write fails later, the
    // properties already written stay in place.
    if (RegistryKey::Create(RegistryHive::LocalMachine, ProductKey(info.productCode), product) != 0 ||
        RegistryKey::Create(RegistryHive::LocalMachine, UpgradeKey(info.upgradeCode), upgrade) != 0) {
        error = "cannot create the installer-database entry";
        return false;
    }
    // Every property is stored as a string, so versionMajor 5 becomes "5".
    const std::pair<const char*, std::string> properties[] = {
        {"ProductName", info.productName},
        {"Publisher", info.publisher},
        {"VersionString", info.version},
        {"State", kStateInstalled},
        {"VersionMajor", std::to_string(info.versionMajor)},
        {"VersionMinor", std::to_string(info.versionMinor)},
        {"InstalledLanguage", std::to_string(info.language)},
        {"InstallLocation", installDir},
    };
    for (const auto& [name, value] : properties) {
        if (product.SetString(name, value) != 0) {
            error = std::string("cannot write the installer-database property ") + name;
            return false;
        }
    }
    // The relation is just a value named after the product code with empty data, which is what
    // RelatedProductCodes reads back as a name.
    if (upgrade.SetString(info.productCode, "") != 0) {
        error = "cannot relate the product to its upgrade code";
        return false;
    }
    return true;
}

bool RemoveInstallerDatabaseEntry(const std::string& productCode, std::string& error) {
    RegistryKey codes;
    // Every upgrade code is scanned because the product code alone does not say which upgrade keys
    // name it. The DeleteValue results are ignored, so an upgrade key that never named this
    // product is harmless.
    if (RegistryKey::Open(RegistryHive::LocalMachine, kUpgradeCodesKey, codes) == 0) {
        std::string upgradeCode;
        for (uint32_t i = 0; codes.EnumSubKey(i, upgradeCode) == 0; ++i) {
            RegistryKey related;
            if (RegistryKey::Open(RegistryHive::LocalMachine, UpgradeKey(upgradeCode), related) == 0) {
                related.DeleteValue(productCode);
            }
        }
    }
    const uint32_t rc = RegistryKey::DeleteTree(RegistryHive::LocalMachine, ProductKey(productCode));
    // A product key that is already gone counts as success, so removing an entry twice does not
    // fail.
    if (rc != 0 && rc != platform::ERROR_FILE_NOT_FOUND) {
        error = "cannot remove the installer-database entry " + productCode;
        return false;
    }
    return true;
}

}  // namespace zavro::product
