#pragma once
// The installed product's incompatibility check, with its data file in the install folder that
// the product service reports (a current CServerConnectionInstance must exist, as for every
// ClientUtils operation).

#include <list>
#include <string>

namespace ClientUtils {

// True when the product's incompatibility library reported interfering programs; their names are
// appended to list in the library's order. A missing library or export counts as nothing found.
bool CheckForIncompatibles(std::list<std::string>& list);

}  // namespace ClientUtils
