/*
 * Keeps the per-user recent-file list in the current-user hive, below the key path from
 * SetRegistryKey, as values File1, File2 and so on under a "Recent File List" subkey.
 * SetRegistryKey must run first. Load stores the limit that Save later keeps to.
 */
#include "app/AppProfile.h"

#include "platform/Registry.h"

namespace zavro::app {

namespace {
constexpr const char* kRecentFileSection = "Recent File List";
}

void AppProfile::SetRegistryKey(const std::string& company, const std::string& applicationName) {
    m_strKeyPath = "Software\\" + company + "\\" + applicationName;
}

void AppProfile::LoadStdProfileSettings(unsigned maxEntries) {
    using namespace platform;
    m_nMaxRecentFiles = maxEntries;
    m_recentFiles.clear();
    // The list is already cleared and the limit stored, so an unset key path leaves an empty list.
    if (m_strKeyPath.empty()) return;
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::CurrentUser, m_strKeyPath + "\\" + kRecentFileSection, key) != 0)
        return;
    for (unsigned i = 1; i <= maxEntries; ++i) {
        std::string file;
        // A missing or empty value is skipped without ending the loop. With File1 and File3
        // present and a limit of 4, the list holds two names.
        if (key.QueryString("File" + std::to_string(i), file) == 0 && !file.empty())
            m_recentFiles.push_back(file);
    }
}

void AppProfile::SaveStdProfileSettings() const {
    using namespace platform;
    if (m_strKeyPath.empty() || m_recentFiles.empty()) return;
    RegistryKey key;
    if (RegistryKey::Create(RegistryHive::CurrentUser, m_strKeyPath + "\\" + kRecentFileSection, key) != 0)
        return;
    // The bound is the limit from the last load. Before any load it is 0 and nothing is written.
    for (unsigned i = 0; i < m_recentFiles.size() && i < m_nMaxRecentFiles; ++i) {
        key.SetString("File" + std::to_string(i + 1), m_recentFiles[i]);
    }
}

}  // namespace zavro::app
