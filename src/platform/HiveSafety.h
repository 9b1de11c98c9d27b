#pragma once
// Whether a registry hive may be opened: the machine hive decides what a root process installs
// and from where, so a hive another account could replace or change is refused before SQLite
// opens it. Internal to the registry store.

#include <string>

#include "platform/Registry.h"

namespace zavro::platform {

// True when the hive's folder, its database file and the -wal and -shm files beside it (those
// that exist) belong to root or to the account whose hive it is (for a process running as root:
// the machine hive to root alone, the user hive of the user it works for to that user), and no
// other account may write them. False with why, in plain words, otherwise.
bool HiveIsSafe(RegistryHive hive, const std::string& file, std::string& why);

}  // namespace zavro::platform
