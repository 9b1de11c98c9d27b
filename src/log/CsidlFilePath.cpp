/*
 * Builds the log folder path inside the invoking user's AppData folder from a company name, a
 * fixed product name and an optional subfolder. The company name comes from the registry and falls
 * back to a built-in default. The whole folder tree is created under the user's file identity.
 * False is returned only when that identity or the AppData lookup fails.
 */
#include "log/CsidlFilePath.h"

#include "log/ClientLog.h"
#include "platform/FileModes.h"
#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/UserFileIdentity.h"

namespace ClientUtils {

namespace {
constexpr size_t kCompanyBufferChars = 127;
}

bool DetermineCsidlFilePath(const std::string& subfolder, std::string& path) {
    using namespace zavro::platform;
    std::string company = "Ostrel Software";
    const std::string product = "AntiMalware";

    std::string registered;
    RegistryKey key;
    uint32_t rc = RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key);
    if (rc == 0) rc = key.QueryString("Company", registered, kCompanyBufferChars);
    // The registry value is used only as a single path component, so the result stays exactly one
    // folder below AppData.
    if (rc == 0 && !registered.empty() && registered.find('/') == std::string::npos && registered != "." &&
        registered != "..") {
        company = registered;
    } else {
        // When this runs from CClientLoggerInit before any logger exists, ClientLog finds no
        // instance and this record is dropped.
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "ClientUtils::DetermineCsidlFilePath",
                  "Could not retrieve company name from the registry.  Hardwiring the path to Ostrel and "
                  "AntiMalware.");
    }

    // The folders are the user's, also when an elevated copy makes them.
    const UserFileIdentity identity(InvokingUser());
    // The identity stays in effect until this function returns, so the folders created below are
    // made as the user.
    if (!identity) return false;
    auto appData = KnownFolderPath(KnownFolder::AppData, true);
    if (!appData) return false;

    std::string result = *appData + "/" + company + "/" + product;
    if (!subfolder.empty()) result += "/" + subfolder;

    // Make every folder along the way; a failure shows when the log file cannot be opened.
    CreateFolderTree(result, kSharedFolderMode);
    // The path is returned whether or not creating the folders succeeded.
    path = result;
    return true;
}

}  // namespace ClientUtils
