#pragma once
// The data file of the incompatibility library (incompats.dat): the programs to look for and the
// signs by which each is recognised.

#include <string>
#include <vector>

namespace incompat {

struct ProgramSigns {
    std::string displayName;
    std::vector<std::string> packages;   // installed Debian packages
    std::vector<std::string> processes;  // running process names
    std::vector<std::string> paths;      // files or folders that exist
};

// Reads the file; false with a one-line reason (and the line number) when it cannot be read or
// a line is not understood.
bool ReadIncompatsData(const std::string& path, std::vector<ProgramSigns>& programs, std::string& error);

}  // namespace incompat
