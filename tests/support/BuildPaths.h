#pragma once
// Where the tests find the project: the build folder (programs in bin/) and the source folder.

#include <string>

namespace zavro::test {

// ZAVRO_BUILD_DIR when set, else the folder above the running test program (build/tests/x).
std::string BuildDir();

// A program of the build: BuildDir()/bin/name.
std::string BuildProgram(const std::string& name);

// Copies the build's libquorl.so (and its version links) alone into folder, made when missing, and
// returns the folder: put first on LD_LIBRARY_PATH, a program loads that copy, which has no
// definitions engine beside it.
std::string QuorlLibraryWithoutEngine(const std::string& folder);

// The source tree the tests were built from.
std::string SourceDir();

}  // namespace zavro::test
