#pragma once
// A copy of registry key trees taken before the installer changes them, so that a failed
// installation can put every key back exactly as it was (or remove the keys it created).

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace zavro::product {

class RegistrySnapshot {
public:
    // Records the key at path with all its values and subkeys (or that it does not exist).
    bool Capture(platform::RegistryHive hive, const std::string& path, std::string& error);
    // Restores every captured key tree, last captured first.
    bool Restore(std::string& error) const;

private:
    struct Key {
        std::string path;
        std::vector<std::pair<std::string, platform::RegistryValue>> values;
    };
    struct Tree {
        platform::RegistryHive hive;
        std::string path;
        bool existed = false;
        std::vector<Key> keys;  // parents before children
    };
    static uint32_t CaptureKey(platform::RegistryHive hive, const std::string& path, Tree& tree);

    std::vector<Tree> m_trees;
};

}  // namespace zavro::product
