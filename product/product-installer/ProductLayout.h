#pragma once
// Where the product's parts go on this machine (all below ZAVRO_ROOT in a sandbox).

#include <string>

namespace zavro::product {

inline constexpr const char* kVoduzadKey = "Software\\VODUZad";
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kServiceUnitName = "tqamd.service";
inline constexpr const char* kBusPolicyName = "com.ostrel.TQAM.conf";
// The program part of the package, kept in the install folder for --uninstall.
inline constexpr const char* kUninstallerName = "ZAVROUninstall";
// The list of the package's own files, kept in the install folder; everything else there was made
// by the product (threat definitions) and survives an upgrade.
inline constexpr const char* kFileListName = ".zavro-files";

struct ProductLayout {
    std::string installDir;      // INSTALLDIR
    std::string configFolder;    // CommonAppData/Ostrel Software/AntiMalware
    std::string serviceUnit;     // /etc/systemd/system/tqamd.service
    std::string busPolicy;       // /etc/dbus-1/system.d/com.ostrel.TQAM.conf
    std::string servicePidFile;  // the sandbox's detached service (RuntimeFolder/tqamd.pid)
    std::string serviceOutput;   // its standard output and error
};

// The install folder from INSTALLDIR (empty: the default below Program Files). In a sandbox a
// folder outside ZAVRO_ROOT is taken as a path below it, so nothing reaches the real system.
// False with error set for a relative folder.
bool ResolveInstallDir(const std::string& requested, std::string& installDir, std::string& error);

ProductLayout MakeProductLayout(const std::string& installDir);

// True when a sandbox is in force (ZAVRO_ROOT set).
bool InSandbox();

}  // namespace zavro::product
