#pragma once
// Writes a product package: the installer program, its payload folder as a gzip-compressed
// tar archive, and the trailer (PackageFormat.h).

#include <string>

namespace zavro::product {

// payloadFolder holds package.ini, files/ and system/. The package is written under a temporary
// name beside output and renamed into place, executable, only when complete.
bool WritePackage(const std::string& programPath, const std::string& payloadFolder, const std::string& output,
                  std::string& error);

}  // namespace zavro::product
