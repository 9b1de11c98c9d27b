/*
 * Runs the library-based incompatibility check with the install folder taken from the product
 * service.
 */
#include "service/IncompatibleCheck.h"

#include "detection/IncompatibleLibrary.h"
#include "service/ClientUtils.h"

namespace ClientUtils {

bool CheckForIncompatibles(std::list<std::string>& list) {
    // Null folder text means the folder is unknown.
    return CheckForIncompatibles(
        list, [](std::string& folder) { return GetServiceInstallFolder(folder) != nullptr; });
}

}  // namespace ClientUtils
