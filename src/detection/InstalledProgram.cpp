/*
 * Looks up the installed member of the product family in the installer database: the product code
 * maps to an upgrade code, the related products of that code are enumerated, and the last one
 * found has its properties read into a CVInstalledProgram.
 */
#include "detection/InstalledProgram.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"

namespace {

using namespace zavro::platform;

// Buffer sizes in characters for each property, as the lookup has always used them.
constexpr uint32_t kTextChars = 1000;
constexpr uint32_t kStateChars = 5;
constexpr uint32_t kVersionPartChars = 10;
constexpr uint32_t kShortChars = 100;

void ReadText(const std::string& productCode, const char* property, uint32_t bufferChars,
              std::string& field) {
    GetProductInfo(productCode, property, field, bufferChars);
}

// A property read as the C run time reads a decimal number (leading blanks, sign, digits; else 0).
void ReadNumber(const std::string& productCode, const char* property, uint32_t bufferChars, int32_t& field) {
    // When the read fails the field keeps its previous value; text that is not a number gives 0,
    // as strtol does.
    std::string text;
    if (GetProductInfo(productCode, property, text, bufferChars) == ERROR_SUCCESS) {
        field = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    }
}

}  // namespace

const char* UpgradeCodeOfProduct(int32_t productCode) {
    switch (productCode) {
        case kProductCodeFull:
            return "{2AA218C6-7766-49C7-8C8D-0263DFA72DD5}";
        case kProductCodeFennick:
            return "{A64F4E5C-8976-4D4A-856F-D89A78A7119F}";
        case kProductCodeBasic:
            return "{FA0F7527-B8F1-4541-A077-22F7B7829518}";
        default:
            return nullptr;
    }
}

bool GetZavroInstallInfo(CVInstalledProgram& program) {
    // This check runs before the family lookup, so 500 passes it and then gives false for having
    // no upgrade code, while 300 or 999 throws.
    if (program.m_nProductCode < 301 || program.m_nProductCode > 998) {
        throw std::invalid_argument("product code outside 301 to 998");
    }
    const char* upgradeCode = UpgradeCodeOfProduct(program.m_nProductCode);
    if (!upgradeCode) return false;

    std::string productCode;
    uint32_t count = 0;
    uint32_t rc;
    while ((rc = EnumRelatedProducts(upgradeCode, 0, count, productCode)) == ERROR_SUCCESS) ++count;
    // A database that cannot be read counts as nothing installed: start-up must go on.
    if (count == 0 || rc != ERROR_NO_MORE_ITEMS) return false;
    // After the loop productCode holds the last product the enumeration returned; for example, two
    // related products give success at indexes 0 and 1 and no more items at 2, so count is 2.
    program.m_strMsiProductCode = productCode;

    ReadText(productCode, "ProductName", kTextChars, program.m_strProductName);
    ReadText(productCode, "Publisher", kTextChars, program.m_strPublisher);
    ReadText(productCode, "VersionString", kTextChars, program.m_strVersion);
    ReadNumber(productCode, "State", kStateChars, program.m_nState);
    ReadNumber(productCode, "VersionMajor", kVersionPartChars, program.m_nMajorVersion);
    ReadNumber(productCode, "VersionMinor", kVersionPartChars, program.m_nMinorVersion);
    ReadNumber(productCode, "InstalledLanguage", kShortChars, program.m_nInstalledLanguage);
    // InstallLocation is read with the short buffer, not the 1000-character one used for the name,
    // publisher and version.
    ReadText(productCode, "InstallLocation", kShortChars, program.m_strInstallLocation);
    return true;
}
