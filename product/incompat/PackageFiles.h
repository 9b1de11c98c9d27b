#pragma once
// Which Debian package a file on the machine belongs to, by dpkg's file lists
// (/var/lib/dpkg/info/<package>.list or <package>:<architecture>.list; inside the sandbox when
// there is one). The lists name the files as the package ships them, which since the merged /usr
// may be either form of /bin, /sbin and /lib and their /usr counterparts.

#include <string>
#include <vector>

namespace incompat {

// True when dpkg's file list of package names file under either of its merged-/usr names. False
// when it does not, when package is not a valid package name or when no list can be read.
bool PackageShipsFile(const std::string& package, const std::string& file);

// The names of file: itself and, for a file in /bin, /sbin or /lib* or their /usr counterparts,
// the other form.
std::vector<std::string> MergedUsrNames(const std::string& file);

}  // namespace incompat
