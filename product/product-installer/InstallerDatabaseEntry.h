#pragma once
// The product's entry in the installer-database stand-in: the upgrade code names the installed
// product code, and the product code carries its properties.

#include <string>
#include <vector>

#include "PackageInfo.h"
#include "RegistrySnapshot.h"

namespace zavro::product {

// The product codes installed under an upgrade code (every version of one product).
std::vector<std::string> RelatedProductCodes(const std::string& upgradeCode);
bool CaptureInstallerDatabaseEntry(const std::string& productCode, RegistrySnapshot& snapshot,
                                   std::string& error);
bool WriteInstallerDatabaseEntry(const PackageInfo& info, const std::string& installDir, std::string& error);
bool RemoveInstallerDatabaseEntry(const std::string& productCode, std::string& error);

}  // namespace zavro::product
