#pragma once
// The installed product's incompatibility library (libIncompatiblePrograms.so, the contract of
// include/incompat/IncompatiblePrograms.h), asked after the product is installed whether programs
// that interfere with its real-time protection are present.

#include <functional>
#include <list>
#include <string>
#include <string_view>

namespace ClientUtils {

// The product's install folder, as the product service reports it; false when it cannot tell.
using InstallFolderQuery = std::function<bool(std::string& folder)>;

// Loads "<install folder>/Definitions/libIncompatiblePrograms.so", else (only without
// administrator rights) "./Definitions/libIncompatiblePrograms.so" relative to the current folder,
// else "libIncompatiblePrograms.so" beside the program or from the normal library search; hands it
// the log callback and lets it check with the data file "<install folder>/Definitions/incompats.dat"
// (or "<install folder>/incompats.dat" when the library was found by name). True when the library
// reported interfering programs; their names are appended to list in the library's order. A
// missing library or export counts as nothing found.
bool CheckForIncompatibles(std::list<std::string>& list, const InstallFolderQuery& installFolder);

// The library's answer split at ";" with blanks trimmed, appended to list; consecutive separators
// give no piece, and a piece that is empty after trimming ends the list.
void AppendIncompatibleNames(std::string_view answer, std::list<std::string>& list);

}  // namespace ClientUtils
