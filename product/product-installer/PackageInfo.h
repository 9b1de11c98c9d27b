#pragma once
// package.ini, the payload's description of the product it carries:
//
//   product-id    = 411
//   product-name  = ZAVRO Halvex 2012
//   publisher     = Ostrel Software
//   version       = 5.1.0                              dotted; major and minor come from it
//   language      = 1033
//   product-code  = {...}                              this build's installer-database code
//   upgrade-code  = {FA0F7527-B8F1-4541-A077-22F7B7829518}
//   service       = tqamd                              the service program in files/, if any
//
// "key = value" lines; blank lines and lines starting with "#" or ";" are ignored.

#include <string>

namespace zavro::product {

struct PackageInfo {
    int productId = 0;
    std::string productName;
    std::string publisher;
    std::string version;
    int versionMajor = 0;
    int versionMinor = 0;
    int language = 0;
    std::string productCode;
    std::string upgradeCode;
    std::string service;  // empty when the package carries no service
};

// False with error set when a key is missing, unknown or malformed.
bool ParsePackageInfo(const std::string& text, PackageInfo& info, std::string& error);

}  // namespace zavro::product
