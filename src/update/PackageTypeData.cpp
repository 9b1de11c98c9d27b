/*
 * Parses a package's type data, a list of name=value items separated by ";", into the three limits
 * used when a package is chosen. Fields whose names never appear stay empty.
 */
#include "update/PackageTypeData.h"

#include <strings.h>

namespace zavro::update {

namespace {
bool NameIs(std::string_view name, const char* wanted) {
    // The lengths must match first, so "minOSX" is not taken for "minOS".
    return name.size() == std::char_traits<char>::length(wanted) &&
           ::strncasecmp(name.data(), wanted, name.size()) == 0;
}
}  // namespace

PackageTypeLimits ReadPackageTypeData(std::string_view data) {
    PackageTypeLimits limits;
    size_t start = 0;
    // The "<=" also visits the empty item after a trailing ";". For "minOS=6.1;minID=100" the
    // second item ends at size 19, start becomes 20, and the loop stops.
    while (start <= data.size()) {
        size_t end = data.find(';', start);
        if (end == std::string_view::npos) end = data.size();
        const std::string_view item = data.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view name = item.substr(0, equals);
            // The split is at the first "=", so "minOS=a=b" gives the value "a=b".
            const std::string value(item.substr(equals + 1));
            if (NameIs(name, "minOS")) {
                limits.minOS = value;
            } else if (NameIs(name, "minID")) {
                limits.minID = value;
            } else if (NameIs(name, "maxID")) {
                limits.maxID = value;
            }
        }
        start = end + 1;
    }
    return limits;
}

}  // namespace zavro::update
