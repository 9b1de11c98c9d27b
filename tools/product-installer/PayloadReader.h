#pragma once
// Unpacks a package's payload (PackageFormat.h) with libarchive.

#include <string>

#include "PackageFormat.h"

namespace zavro::product {

// Extracts files/ and system/ of the payload into stagingFolder (which must exist) and returns
// package.ini's text. Entries outside those folders, absolute paths, ".." and links that lead
// out are refused, so a damaged or hostile payload cannot write anywhere else.
bool ExtractPayload(const std::string& packagePath, const PayloadLocation& location,
                    const std::string& stagingFolder, std::string& packageIni, std::string& error);

}  // namespace zavro::product

namespace zavro::product {

// Only package.ini's text (the packer writes it first, so this reads little of the payload).
bool ReadPackageIni(const std::string& packagePath, const PayloadLocation& location, std::string& packageIni,
                    std::string& error);

}  // namespace zavro::product
