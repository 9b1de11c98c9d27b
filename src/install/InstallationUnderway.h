#pragma once
// The machine's record of an installation that has started its product installer and not yet
// given the product its first configuration and definitions. A setup program that ends half-way
// (killed, its terminal closed, the power gone) leaves it behind, so that the next run finishes
// the work instead of taking the installed product for a protected one. It lives in the machine
// hive, which only the administrator can change.

#include <string>

namespace zavro::install {

// Written before the product installer starts; false when it could not be written.
bool RecordInstallationUnderway(const std::string& installDir);
// Removed once the first configuration and definitions are done, or when nothing was installed.
void ClearInstallationUnderway();
// Whether a run left an installation unfinished.
bool InstallationUnderway();

// A product is installed (its folder, as the registry names it, exists) but has no threat
// definitions: what an installation that ended before its definitions leaves.
bool InstalledWithoutDefinitions();

}  // namespace zavro::install
