#pragma once
// The members of the product family as the installer database knows them, and the lookup of the
// installed one by product code.

#include <cstdint>
#include <string>

// Product codes; each is also the product number in requests to the update service.
inline constexpr int32_t kProductCodeFull = 405;     // the full edition
inline constexpr int32_t kProductCodeFennick = 410;  // the maker's sibling product
inline constexpr int32_t kProductCodeBasic = 411;    // the basic edition

// The installer-database upgrade code of a product code; null for a code outside the family.
const char* UpgradeCodeOfProduct(int32_t productCode);

// One installed product, filled by GetZavroInstallInfo.
struct CVInstalledProgram {
    int32_t m_nProductCode = 0;  // set by the caller before the lookup
    int32_t m_nMajorVersion = 0;
    int32_t m_nMinorVersion = 0;
    std::string m_strVersion;
    int32_t m_nInstalledLanguage = 0;
    std::string m_strProductName;
    std::string m_strPublisher;
    std::string m_strMsiProductCode;  // must be empty when the lookup starts
    int32_t m_nState = 0;
    std::string m_strInstallLocation;
};

// True and the record filled when a product with the upgrade code of program.m_nProductCode is
// installed (the last one the database lists); false when none is. Property values longer than
// their buffers, and missing properties, leave their fields as they were. A product code outside
// 301 to 998 is a caller error (std::invalid_argument); other codes outside the family give false.
bool GetZavroInstallInfo(CVInstalledProgram& program);
