/*
 * Builds the product's folder paths from the common application-data folder and from the install
 * folder recorded in the registry. Each returns an empty string when its source is missing, and
 * DefinitionsFolder passes that on.
 */
#include "ProductFolders.h"

#include "platform/KnownFolders.h"
#include "platform/Registry.h"

using namespace zavro::platform;

std::string ConfigurationFolder() {
    auto common = KnownFolderPath(KnownFolder::CommonAppData);
    if (!common || common->empty()) return {};
    return *common + "/Ostrel Software/AntiMalware";
}

std::string InstallFolder() {
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key) != ERROR_SUCCESS) return {};
    std::string folder;
    if (key.QueryString("INSTALLDIR", folder) != ERROR_SUCCESS) return {};
    // Only "/" separates: a backslash is part of a name here.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string DefinitionsFolder() {
    std::string install = InstallFolder();
    return install.empty() ? std::string() : install + "/Definitions";
}
