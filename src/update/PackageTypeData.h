#pragma once
// The limits a package's type data sets: "minOS=6.1;minID=100;maxID=900".

#include <string>
#include <string_view>

namespace zavro::update {

struct PackageTypeLimits {
    std::string minOS;  // lowest operating-system version, dotted
    std::string minID;  // lowest site id, compared as text
    std::string maxID;  // highest site id, compared as text
};

// Items are separated by ";"; each item with an "=" is a name (compared without case) and a
// value. Items without "=", empty items and other names are ignored; a later item wins.
PackageTypeLimits ReadPackageTypeData(std::string_view data);

}  // namespace zavro::update
