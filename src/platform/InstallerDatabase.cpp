/*
 * Keeps the installer database as one machine-hive registry key per product, named by its
 * upper-cased product code. Writers replace a product's whole key; readers enumerate the Products
 * key's subkeys and open each by its full path, skipping those they cannot open. Registry results
 * are folded into the installer's own codes: a missing key becomes ERROR_UNKNOWN_PRODUCT,
 * ERROR_NO_MORE_ITEMS or an empty list depending on the call, and any other failure becomes
 * ERROR_BAD_CONFIGURATION.
 */
#include "platform/InstallerDatabase.h"

#include <cctype>

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RegistryNames.h"
#include "platform/Utf.h"

namespace zavro::platform {

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    // Cast to unsigned char first, as toupper is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string ProductKeyPath(std::string_view productCode) {
    return std::string(kInstallerProductsKey) + "\\" + Upper(productCode);
}

// Registry failures other than "not there" mean the database itself is unusable.
uint32_t DatabaseError(uint32_t rc) {
    return rc == ERROR_FILE_NOT_FOUND ? rc : ERROR_BAD_CONFIGURATION;
}

}  // namespace

bool IsInstallerGuid(std::string_view text) {
    static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // The shape is 38 characters: braces, 32 hex digits and four hyphens.
    if (text.size() != kShape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char want = kShape[i];
        if (want == 'X' ? !std::isxdigit(static_cast<unsigned char>(text[i])) : text[i] != want) return false;
    }
    return true;
}

uint32_t EnumRelatedProducts(std::string_view upgradeCode, uint32_t reserved, uint32_t index,
                             std::string& productCode) {
    if (reserved != 0 || !IsInstallerGuid(upgradeCode)) return ERROR_INVALID_PARAMETER;
    RegistryKey products;
    uint32_t rc = RegistryKey::Open(RegistryHive::LocalMachine, kInstallerProductsKey, products);
    // No Products key means nothing is installed, not a broken database.
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;
    if (rc != ERROR_SUCCESS) return ERROR_BAD_CONFIGURATION;

    const std::string wanted = Upper(upgradeCode);
    uint32_t related = 0;
    std::string name;
    for (uint32_t i = 0; (rc = products.EnumSubKey(i, name)) == ERROR_SUCCESS; ++i) {
        RegistryKey product;
        if (RegistryKey::Open(RegistryHive::LocalMachine, ProductKeyPath(name), product) != ERROR_SUCCESS)
            continue;
        std::string code;
        if (product.QueryString(kUpgradeCodeProperty, code) != ERROR_SUCCESS || Upper(code) != wanted)
            continue;
        // A subkey whose name is not a GUID is skipped even when its upgrade code matches, and is
        // not counted.
        if (!IsInstallerGuid(name)) continue;
        // Only matches are counted, in subkey enumeration order: index 1 returns the second
        // related product.
        if (related++ == index) {
            productCode = Upper(name);
            return ERROR_SUCCESS;
        }
    }
    // The loop ends on the first failing EnumSubKey; only its ERROR_NO_MORE_ITEMS means the end
    // was reached.
    return rc == ERROR_NO_MORE_ITEMS ? ERROR_NO_MORE_ITEMS : ERROR_BAD_CONFIGURATION;
}

uint32_t GetProductInfo(std::string_view productCode, std::string_view property, std::string& value,
                        uint32_t& bufferChars) {
    if (!IsInstallerGuid(productCode) || property.empty()) return ERROR_INVALID_PARAMETER;
    RegistryKey product;
    uint32_t rc = RegistryKey::Open(RegistryHive::LocalMachine, ProductKeyPath(productCode), product);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PRODUCT : ERROR_BAD_CONFIGURATION;
    std::string text;
    rc = product.QueryString(property, text);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_UNSUPPORTED_TYPE) return ERROR_UNKNOWN_PROPERTY;
    if (rc != ERROR_SUCCESS) return ERROR_BAD_CONFIGURATION;
    // Counted in UTF-16 units as the caller's buffer is: "é" is two UTF-8 bytes but one unit.
    const auto units = static_cast<uint32_t>(Utf8ToUtf16(text).size());
    // The buffer also needs the terminator: a 5-unit value needs bufferChars of at least 6, and 5
    // returns ERROR_MORE_DATA with bufferChars 5.
    if (units >= bufferChars) {
        bufferChars = units;
        return ERROR_MORE_DATA;
    }
    value = std::move(text);
    bufferChars = units;
    return ERROR_SUCCESS;
}

uint32_t RegisterProduct(const InstalledProduct& product) {
    if (!IsInstallerGuid(product.productCode) || !IsInstallerGuid(product.upgradeCode)) {
        return ERROR_INVALID_PARAMETER;
    }
    for (const auto& [name, text] : product.properties) {
        // A property named UpgradeCode in any case would overwrite the stored upgrade code.
        if (name.empty() || FoldRegistryName(name) == FoldRegistryName(kUpgradeCodeProperty)) {
            return ERROR_INVALID_PARAMETER;
        }
    }
    const std::string path = ProductKeyPath(product.productCode);
    // Deleting first keeps an earlier record's properties from outliving the new one.
    uint32_t rc = RegistryKey::DeleteTree(RegistryHive::LocalMachine, path);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return DatabaseError(rc);
    RegistryKey key;
    rc = RegistryKey::Create(RegistryHive::LocalMachine, path, key);
    if (rc != ERROR_SUCCESS) return DatabaseError(rc);
    rc = key.SetString(kUpgradeCodeProperty, Upper(product.upgradeCode));
    // Stops at the first failed write, which the cleanup below then handles.
    for (auto it = product.properties.begin(); rc == ERROR_SUCCESS && it != product.properties.end(); ++it) {
        rc = key.SetString(it->first, it->second);
    }
    if (rc != ERROR_SUCCESS) {
        // Half a record would look like an installed product: leave none.
        RegistryKey::DeleteTree(RegistryHive::LocalMachine, path);
        return DatabaseError(rc);
    }
    return ERROR_SUCCESS;
}

uint32_t UnregisterProduct(std::string_view productCode) {
    if (!IsInstallerGuid(productCode)) return ERROR_INVALID_PARAMETER;
    const uint32_t rc = RegistryKey::DeleteTree(RegistryHive::LocalMachine, ProductKeyPath(productCode));
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_UNKNOWN_PRODUCT;
    return rc == ERROR_SUCCESS ? rc : ERROR_BAD_CONFIGURATION;
}

uint32_t ListProducts(std::vector<InstalledProduct>& products) {
    products.clear();
    RegistryKey root;
    uint32_t rc = RegistryKey::Open(RegistryHive::LocalMachine, kInstallerProductsKey, root);
    // Without the Products key the list is simply empty.
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return ERROR_BAD_CONFIGURATION;
    std::string name;
    for (uint32_t i = 0; (rc = root.EnumSubKey(i, name)) == ERROR_SUCCESS; ++i) {
        RegistryKey key;
        if (RegistryKey::Open(RegistryHive::LocalMachine, ProductKeyPath(name), key) != ERROR_SUCCESS)
            continue;
        InstalledProduct product;
        // Kept as the subkey's name as stored, not upper-cased.
        product.productCode = name;
        std::string valueName;
        RegistryValue value;
        for (uint32_t v = 0; key.EnumValue(v, valueName, value) == ERROR_SUCCESS; ++v) {
            // Only string values are read; other types are left out of the record.
            if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) continue;
            if (FoldRegistryName(valueName) == FoldRegistryName(kUpgradeCodeProperty)) {
                product.upgradeCode = value.AsString();
            } else {
                product.properties[valueName] = value.AsString();
            }
        }
        products.push_back(std::move(product));
    }
    return rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : ERROR_BAD_CONFIGURATION;
}

}  // namespace zavro::platform
