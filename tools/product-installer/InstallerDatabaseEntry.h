#pragma once
// The product's entry in the installer-database stand-in: the upgrade code names the installed
// product code, and the product code carries its properties.

#include <string>

#include "PackageInfo.h"
#include "RegistrySnapshot.h"

namespace zavro::product {

bool CaptureInstallerDatabaseEntry(const PackageInfo& info, RegistrySnapshot& snapshot, std::string& error);
bool WriteInstallerDatabaseEntry(const PackageInfo& info, const std::string& installDir, std::string& error);
bool RemoveInstallerDatabaseEntry(const std::string& productCode, std::string& error);

}  // namespace zavro::product
