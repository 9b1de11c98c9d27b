#pragma once
// The product's registrations: the installer-database entry that the setup program's install
// decision finds by upgrade code, the Uninstall list entry, and HKLM "Software\VODUZad".

#include <string>

#include "PackageInfo.h"
#include "ProductLayout.h"
#include "RegistrySnapshot.h"

namespace zavro::product {

// Captures every key the registration writes into snapshot (for the undo), then writes them.
bool RegisterProduct(const PackageInfo& info, const ProductLayout& layout, uint64_t installedBytes,
                     RegistrySnapshot& snapshot, std::string& error);

// Removes the registrations of the installed product: the VODUZad key, the Uninstall entry and
// the installer-database entry of the product code recorded in the Uninstall list.
bool UnregisterProduct(std::string& error);

// The install folder recorded in HKLM "Software\VODUZad" (INSTALLDIR); empty when none is.
std::string RegisteredInstallDir();

}  // namespace zavro::product
