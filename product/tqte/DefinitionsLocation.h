#pragma once
// Where the engine keeps the definitions: the Definitions folder of the installed product,
// below the INSTALLDIR that the product installer records in HKLM "Software\VODUZad"; beside
// the engine library itself when no product is recorded.

#include <string>

namespace zavro::tqte {

// anchor: any address inside the engine library, for the fallback beside it.
std::string DefinitionsFolder(const void* anchor);

}  // namespace zavro::tqte
