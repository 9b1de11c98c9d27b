#pragma once
// Unpacks a package's payload (PackageFormat.h) with libarchive.

#include <string>

#include "PackageFormat.h"

namespace zavro::product {

// Extracts files/ and system/ of the payload into stagingFolder (which must exist) and returns
// package.ini's text. Only plain files and folders are installed: entries outside those folders,
// absolute paths, "..", symbolic and hard links, device nodes and other special files, and
// set-user-ID or set-group-ID files are refused, so a damaged or hostile payload can neither
// write nor read anywhere else nor hand out rights.
bool ExtractPayload(const std::string& packagePath, const PayloadLocation& location,
                    const std::string& stagingFolder, std::string& packageIni, std::string& error);

}  // namespace zavro::product

namespace zavro::product {

// Only package.ini's text (the packer writes it first, so this reads little of the payload).
bool ReadPackageIni(const std::string& packagePath, const PayloadLocation& location, std::string& packageIni,
                    std::string& error);

}  // namespace zavro::product
