/*
 * Keeps an unfinished-installation marker as a string value under a fixed setup key of the machine
 * registry hive. It also checks whether an installed product lacks its definitions file. Recording
 * writes the value, clearing deletes it, and InstallationUnderway only tests that the value can be
 * read, whatever it holds.
 */
#include "install/InstallationUnderway.h"

#include <sys/stat.h>

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace zavro::install {

namespace {

using platform::RegistryHive;
using platform::RegistryKey;

constexpr const char* kSetupKey = "Software\\Ostrel Software\\ZAVRO\\Setup";
constexpr const char* kUnderwayValue = "InstallationUnderway";
constexpr const char* kProductKey = "Software\\VODUZad";
constexpr size_t kPathChars = 260;

// Both helpers go through stat, so a symbolic link counts by what it points at.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

bool RecordInstallationUnderway(const std::string& installDir) {
    RegistryKey key;
    if (RegistryKey::Create(RegistryHive::LocalMachine, kSetupKey, key) != platform::ERROR_SUCCESS)
        return false;
    return key.SetString(kUnderwayValue, installDir) == platform::ERROR_SUCCESS;
}

void ClearInstallationUnderway() {
    RegistryKey key;
    // A missing key is not an error, and the outcome of the deletion is not checked.
    if (RegistryKey::Open(RegistryHive::LocalMachine, kSetupKey, key) == platform::ERROR_SUCCESS)
        key.DeleteValue(kUnderwayValue);
}

bool InstallationUnderway() {
    RegistryKey key;
    platform::RegistryValue value;
    return RegistryKey::Open(RegistryHive::LocalMachine, kSetupKey, key) == platform::ERROR_SUCCESS &&
           key.QueryValue(kUnderwayValue, value) == platform::ERROR_SUCCESS;
}

bool InstalledWithoutDefinitions() {
    RegistryKey key;
    std::string folder;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, key) != platform::ERROR_SUCCESS ||
        key.QueryString("INSTALLDIR", folder, kPathChars) != platform::ERROR_SUCCESS || folder.empty()) {
        return false;
    }
    // True only when the folder is a directory and has no Definitions/CatID.vdx under it.
    return IsFolder(folder) && !Exists(folder + "/Definitions/CatID.vdx");
}

}  // namespace zavro::install
