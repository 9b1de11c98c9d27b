#pragma once
// The install folder is checked before anything is written beside or into it: the product's
// programs run as root from there, and what an upgrade finds in it is carried into the new
// installation.

#include <string>
#include <vector>

namespace zavro::product {

struct InstallFolderCheck {
    bool protectedFolder = false;
    // Entries of an install folder left open to other accounts (by an earlier run under a
    // permissive umask) that were closed to them (group and other write taken away).
    std::vector<std::string> repaired;
    std::string error;  // why the folder is refused
};

// Every folder above the install folder that exists must belong to root or this process's user
// and be closed to others. An existing install folder must belong to them too, and so must
// everything in it: one that others may write, or that holds anything others may write, is
// closed to them when every entry in it belongs to root or this process's user, and refused,
// naming the other accounts' entries, otherwise.
InstallFolderCheck CheckInstallFolder(const std::string& installDir);

}  // namespace zavro::product
