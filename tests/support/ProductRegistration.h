#pragma once
// The installed product as the product installer registers it: its install folder in the value
// "INSTALLDIR" under HKLM "Software\VODUZad", where the product service and the definitions
// engine look for it.

#include <string>

namespace zavro::test {

// False when the registry store refuses the key or the value.
bool RegisterProductFolder(const std::string& folder);

}  // namespace zavro::test
