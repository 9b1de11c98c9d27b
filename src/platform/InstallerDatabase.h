#pragma once
// The installer database: which products are installed, each under its product code with an
// upgrade code shared by all versions of one product, and its named properties ("ProductName",
// "VersionString", "InstallLocation", ...). Kept in the machine hive of the registry store:
//
//   HKLM\Software\ZAVRO Platform\Installer\Products\{PRODUCT-CODE}
//       "UpgradeCode"  REG_SZ  {UPGRADE-CODE}
//       <property>     REG_SZ  <value>          one value per property
//
// Codes are GUIDs in braces ("{FA0F7527-B8F1-4541-A077-22F7B7829518}"), stored upper-case and
// compared without regard to case. Product installers register here; the setup program reads.
// Every operation returns a system error code (0 on success), never throws.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavro::platform {

inline constexpr const char* kInstallerProductsKey = "Software\\ZAVRO Platform\\Installer\\Products";
inline constexpr const char* kUpgradeCodeProperty = "UpgradeCode";
// A product code in braces plus the terminator.
inline constexpr uint32_t kProductCodeChars = 39;

// True for "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits of either case.
bool IsInstallerGuid(std::string_view text);

struct InstalledProduct {
    std::string productCode;
    std::string upgradeCode;
    std::map<std::string, std::string> properties;  // without "UpgradeCode"
};

// The index-th product related to the upgrade code (index from 0) into productCode.
// ERROR_NO_MORE_ITEMS past the last one, ERROR_INVALID_PARAMETER for a malformed upgrade code,
// ERROR_BAD_CONFIGURATION when the database cannot be read.
uint32_t EnumRelatedProducts(std::string_view upgradeCode, uint32_t reserved, uint32_t index,
                             std::string& productCode);

// One property of an installed product into a buffer of bufferChars UTF-16 characters including the
// terminator. A value that does not fit is not read: ERROR_MORE_DATA, value unchanged, bufferChars
// set to the characters the value needs without the terminator. On success bufferChars is the
// value's length. ERROR_UNKNOWN_PRODUCT, ERROR_UNKNOWN_PROPERTY, ERROR_INVALID_PARAMETER as the
// system reports them.
uint32_t GetProductInfo(std::string_view productCode, std::string_view property, std::string& value,
                        uint32_t& bufferChars);

// Records a product (replacing an earlier record of the same product code and all its properties).
uint32_t RegisterProduct(const InstalledProduct& product);
// ERROR_UNKNOWN_PRODUCT when it is not registered.
uint32_t UnregisterProduct(std::string_view productCode);
// Every registered product, in product-code order.
uint32_t ListProducts(std::vector<InstalledProduct>& products);

}  // namespace zavro::platform
