/*
 * Creates the key in the local-machine hive and sets INSTALLDIR to folder; success requires 0 from
 * both calls.
 */
#include "ProductRegistration.h"

#include "platform/Registry.h"

namespace zavro::test {

bool RegisterProductFolder(const std::string& folder) {
    platform::RegistryKey key;
    return platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, "Software\\VODUZad", key) ==
               0u &&
           key.SetString("INSTALLDIR", folder) == 0u;
}

}  // namespace zavro::test
