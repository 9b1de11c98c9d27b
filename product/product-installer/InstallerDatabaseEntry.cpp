/*
 * Reads and writes the product's entry in the installer database through the platform layer.
 * RelatedProductCodes lists the product codes installed under an upgrade code, and
 * CaptureInstallerDatabaseEntry records the product's key in a RegistrySnapshot.
 * WriteInstallerDatabaseEntry registers a PackageInfo together with its install folder, and
 * RemoveInstallerDatabaseEntry unregisters it. Each failure returns false with error set,
 * including the platform's numeric code where there is one.
 */
#include "InstallerDatabaseEntry.h"

#include <cctype>

#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"

namespace zavro::product {

namespace {

// The installer database's "installed for the machine" state.
constexpr const char* kStateInstalled = "5";

// Upper-cases byte by byte; the cast to unsigned char keeps std::toupper defined for bytes above
// 127.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> RelatedProductCodes(const std::string& upgradeCode) {
    std::vector<std::string> codes;
    std::string code;
    // Asks for index 0, 1, 2 and so on, and stops at the first status other than success, so a
    // failure at any index ends the list as quietly as running out of products does.
    for (uint32_t i = 0; platform::EnumRelatedProducts(upgradeCode, 0, i, code) == platform::ERROR_SUCCESS;
         ++i) {
        codes.push_back(code);
    }
    return codes;
}

bool CaptureInstallerDatabaseEntry(const std::string& productCode, RegistrySnapshot& snapshot,
                                   std::string& error) {
    // The key path holds the upper-cased product code, so a code given in lower case still names
    // the same key.
    return snapshot.Capture(platform::RegistryHive::LocalMachine,
                            std::string(platform::kInstallerProductsKey) + "\\" + Upper(productCode), error);
}

bool WriteInstallerDatabaseEntry(const PackageInfo& info, const std::string& installDir, std::string& error) {
    platform::InstalledProduct product;
    product.productCode = info.productCode;
    product.upgradeCode = info.upgradeCode;
    product.properties = {
        {"ProductName", info.productName},
        {"Publisher", info.publisher},
        {"VersionString", info.version},
        {"State", kStateInstalled},
        {"VersionMajor", std::to_string(info.versionMajor)},
        {"VersionMinor", std::to_string(info.versionMinor)},
        {"InstalledLanguage", std::to_string(info.language)},
        {"InstallLocation", installDir},
    };
    if (const uint32_t rc = platform::RegisterProduct(product); rc != platform::ERROR_SUCCESS) {
        error = "cannot register the product in the installer database (error " + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

bool RemoveInstallerDatabaseEntry(const std::string& productCode, std::string& error) {
    const uint32_t rc = platform::UnregisterProduct(productCode);
    // An unknown product counts as already removed, so an uninstall whose entry is gone still
    // succeeds.
    if (rc != platform::ERROR_SUCCESS && rc != platform::ERROR_UNKNOWN_PRODUCT) {
        error = "cannot remove " + productCode + " from the installer database (error " + std::to_string(rc) +
                ")";
        return false;
    }
    return true;
}

}  // namespace zavro::product
