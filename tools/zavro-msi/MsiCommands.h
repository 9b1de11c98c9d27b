#pragma once
// zavro-msi: registers, lists and removes products in the installer database.

#include <iosfwd>
#include <string>
#include <vector>

namespace zavro::msi {

extern const char* const kMsiUsage;

// Runs the command line (without the program name); the exit code: 0 done, 1 failed (the reason
// on err), 2 bad usage.
int RunMsiCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zavro::msi
