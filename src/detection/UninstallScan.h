#pragma once
// The scan of the system's lists of installed programs (the Uninstall list of the registry and
// dpkg's installed packages) for security products that interfere with the product's real-time
// protection.

#include <array>
#include <list>
#include <string>

class CVInstallHelper {
public:
    // Display names compared exactly (case and blanks count), in this order.
    static const std::array<const char*, 39> kInterferingProducts;

    // Walks HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall", then dpkg's installed
    // packages (kInterferingPackages), and adds the display name of every interfering product
    // found at the head of list, once. True when a name was added.
    bool FindInterferingPrograms(std::list<std::string>& list);

private:
    bool ScanUninstallList(std::list<std::string>& list);
};
