#pragma once
// A library planted where a root process might load it, and whether it was loaded: the build's
// marking library (planted-library/) copied under any name, which creates "<copy>.ran" as soon as a
// process loads it.

#include <string>

#include "SecondAccount.h"

namespace zavro::test {

// Copies the marking library to path (its folder created), owned by root; false on failure.
bool PlantLibrary(const std::string& path);
// The same, owned by the account, as that user would leave it.
bool PlantLibrary(const std::string& path, const Account& account);

// Whether some process loaded the copy at path.
bool WasLoaded(const std::string& path);

// The program that loads a library the way the product's programs do (planted-library/).
std::string LoadLibraryProgram();

}  // namespace zavro::test
