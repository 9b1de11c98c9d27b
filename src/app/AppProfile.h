#pragma once
// The framework's per-user settings: HKEY_CURRENT_USER\Software\<registry key>\<application name>,
// with the recent-file list and the "Settings" base.

#include <string>
#include <vector>

namespace zavro::app {

class AppProfile {
public:
    void SetRegistryKey(const std::string& company, const std::string& applicationName);
    // Reads up to maxEntries names of the recent-file list.
    void LoadStdProfileSettings(unsigned maxEntries);
    // Writes the recent-file list back (nothing when it is empty).
    void SaveStdProfileSettings() const;
    void SetSettingsBase(const std::string& base) { m_strSettingsBase = base; }

    // "Software\<registry key>\<application name>"; empty until a registry key was set.
    const std::string& KeyPath() const { return m_strKeyPath; }
    const std::string& SettingsBase() const { return m_strSettingsBase; }
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

private:
    std::string m_strKeyPath;
    std::string m_strSettingsBase;
    unsigned m_nMaxRecentFiles = 0;
    std::vector<std::string> m_recentFiles;
};

}  // namespace zavro::app
