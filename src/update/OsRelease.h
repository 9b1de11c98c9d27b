#pragma once
// The system's own name for itself, from os-release.

#include <string>

namespace zavro::update {

// PRETTY_NAME of /etc/os-release, else of /usr/lib/os-release (both below ZAVRO_ROOT in the
// sandbox); "Linux" when neither names the system.
std::string ReadOsPrettyName();

}  // namespace zavro::update
