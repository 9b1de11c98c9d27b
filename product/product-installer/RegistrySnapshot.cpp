/*
 * Saves whole registry key trees before the installer changes them, and writes them back on undo.
 * Capture walks a key depth-first and stores each key's values before its subkeys, so parents come
 * before children. Restore deletes each captured tree and recreates it from those copies, newest
 * capture first. A key captured twice thus ends up as it was at its first capture.
 */
#include "RegistrySnapshot.h"

#include "platform/ErrorCodes.h"

namespace zavro::product {

using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryValue;

// Subkey names are collected before recursing, so this key's enumeration ends before any child is
// opened. A failure deeper down stops the walk and returns that code, and keys copied so far stay
// in tree.
uint32_t RegistrySnapshot::CaptureKey(RegistryHive hive, const std::string& path, Tree& tree) {
    RegistryKey key;
    if (const uint32_t rc = RegistryKey::Open(hive, path, key); rc != platform::ERROR_SUCCESS) return rc;
    Key copy;
    copy.path = path;
    std::string name;
    RegistryValue value;
    for (uint32_t i = 0; key.EnumValue(i, name, value) == platform::ERROR_SUCCESS; ++i) {
        copy.values.emplace_back(name, value);
    }
    tree.keys.push_back(std::move(copy));
    std::vector<std::string> children;
    for (uint32_t i = 0; key.EnumSubKey(i, name) == platform::ERROR_SUCCESS; ++i) children.push_back(name);
    for (const std::string& child : children) {
        if (const uint32_t rc = CaptureKey(hive, path + "\\" + child, tree); rc != platform::ERROR_SUCCESS) {
            return rc;
        }
    }
    return platform::ERROR_SUCCESS;
}

bool RegistrySnapshot::Capture(RegistryHive hive, const std::string& path, std::string& error) {
    Tree tree{hive, path};
    const uint32_t rc = CaptureKey(hive, path, tree);
    // Only a missing top key, with nothing copied, means it did not exist. A not-found code after
    // keys were copied, such as a subkey vanishing mid-walk, is an error.
    if (rc == platform::ERROR_FILE_NOT_FOUND && tree.keys.empty()) {
        tree.existed = false;
    } else if (rc != platform::ERROR_SUCCESS) {
        error = "cannot read the registry key " + std::string(platform::RegistryHiveName(hive)) + "\\" +
                path + " (error " + std::to_string(rc) + ")";
        return false;
    } else {
        tree.existed = true;
    }
    m_trees.push_back(std::move(tree));
    return true;
}

bool RegistrySnapshot::Restore(std::string& error) const {
    bool ok = true;
    for (auto tree = m_trees.rbegin(); tree != m_trees.rend(); ++tree) {
        // Deleting first makes a tree that did not exist simply vanish, since it has no saved
        // keys; a tree whose delete fails is skipped entirely.
        const uint32_t rc = RegistryKey::DeleteTree(tree->hive, tree->path);
        if (rc != platform::ERROR_SUCCESS && rc != platform::ERROR_FILE_NOT_FOUND) {
            error = "cannot remove the registry key " + tree->path + " (error " + std::to_string(rc) + ")";
            ok = false;
            continue;
        }
        for (const Key& saved : tree->keys) {
            RegistryKey key;
            // Keys are recreated in saved order, parents first. A key that cannot be created loses
            // its values, but the others still go on.
            if (RegistryKey::Create(tree->hive, saved.path, key) != platform::ERROR_SUCCESS) {
                error = "cannot restore the registry key " + saved.path;
                ok = false;
                continue;
            }
            for (const auto& [name, value] : saved.values) {
                if (key.SetValue(name, value) != platform::ERROR_SUCCESS) {
                    error = "cannot restore the registry value " + saved.path + "\\" + name;
                    ok = false;
                }
            }
        }
    }
    return ok;
}

}  // namespace zavro::product
