#pragma once
// Where the tests find the project: the build folder (programs in bin/) and the source folder.

#include <string>

namespace zavro::test {

// ZAVRO_BUILD_DIR when set, else the folder above the running test program (build/tests/x).
std::string BuildDir();

// A program of the build: BuildDir()/bin/name.
std::string BuildProgram(const std::string& name);

// The source tree the tests were built from.
std::string SourceDir();

}  // namespace zavro::test
