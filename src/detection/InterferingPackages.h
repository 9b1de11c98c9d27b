#pragma once
// The Linux security products that interfere with the product's real-time protection, as Debian
// packages: dpkg's list of installed packages is what the Uninstall list is elsewhere, and nothing
// on Debian fills the latter. The display names are the ones the product's incompatibility data
// (incompats.dat) gives the same packages, so the user sees one name for a product before and
// after the installation.

#include <array>
#include <list>
#include <set>
#include <string>

struct InterferingPackage {
    const char* package;      // the Debian package name
    const char* displayName;  // what the requirements page shows
};

// In the order of incompats.dat.
extern const std::array<InterferingPackage, 6> kInterferingPackages;

// Adds the display name of every interfering package among installed at the head of list, once,
// and logs each with its package name. True when a name was added.
bool FindInterferingPackages(const std::set<std::string>& installed, std::list<std::string>& list);
