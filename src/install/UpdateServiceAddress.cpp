/*
 * Picks the update service's request address: a non-empty string in the local machine policy key
 * wins, else the built-in resource string IDS_SERVICE_URL, and the address chosen is logged at
 * trace level.
 */
#include "install/UpdateServiceAddress.h"

#include "log/ClientLog.h"
#include "platform/Registry.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"

namespace {

constexpr const char* kPolicyKey = "Software\\Policies\\Ostrel Software\\ZAVRO";
constexpr const char* kPolicyValue = "UpdateServiceURL";

}  // namespace

std::string UpdateServiceAddress() {
    using namespace zavro::platform;
    RegistryKey key;
    std::string address;
    // A missing key, an unreadable value or an empty value all count as unset and fall through to
    // the resource string.
    if (RegistryKey::Open(RegistryHive::LocalMachine, kPolicyKey, key) == ERROR_SUCCESS &&
        key.QueryString(kPolicyValue, address) == ERROR_SUCCESS && !address.empty()) {
        ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "UpdateServiceAddress",
                  "The update service address %s is set by policy.", address.c_str());
        return address;
    }
    MfcHelper::LoadStringSafely(IDS_SERVICE_URL, address);
    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "UpdateServiceAddress", "The update service address is %s.",
              address.c_str());
    return address;
}
