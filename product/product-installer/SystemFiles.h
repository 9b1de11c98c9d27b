#pragma once
// The service's system files in the staged payload: the systemd unit names the install folder
// as @INSTALLDIR@, which becomes the chosen folder, quoted for systemd.

#include <string>

#include "ProductLayout.h"

namespace zavro::product {

// The text of a path inside a double-quoted systemd argument: \ " and % escaped.
std::string SystemdQuoted(const std::string& path);

// Replaces @INSTALLDIR@ in systemFolder's unit file; files that are not there are left alone.
bool PrepareSystemFiles(const std::string& systemFolder, const ProductLayout& layout, std::string& error);

}  // namespace zavro::product
