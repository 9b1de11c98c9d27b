/*
 * Matches the names of installed dpkg packages against a fixed table and adds the table's display
 * names to a list of interfering programs.
 */
#include "detection/InterferingPackages.h"

#include <algorithm>

#include "log/ClientLog.h"

const std::array<InterferingPackage, 6> kInterferingPackages = {{
    {"clamav-daemon", "ClamAV on-access scanner"},
    {"eea", "ESET Endpoint Antivirus"},
    {"kesl", "Kaspersky Endpoint Security"},
    {"mdatp", "Microsoft Defender for Endpoint"},
    {"falcon-sensor", "CrowdStrike Falcon"},
    {"ds-agent", "Trend Micro Deep Security Agent"},
}};

bool FindInterferingPackages(const std::set<std::string>& installed, std::list<std::string>& list) {
    bool found = false;
    for (const InterferingPackage& entry : kInterferingPackages) {
        if (!installed.count(entry.package)) continue;
        // A name already present is skipped, so a second call with the same input adds nothing.
        if (std::find(list.begin(), list.end(), entry.displayName) != list.end()) continue;
        // Pushing to the front reverses the table's order: with the first and fourth packages
        // installed, the fourth's name ends up ahead of the first's.
        list.push_front(entry.displayName);
        found = true;
        ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CVInstallHelper::FindInterferingPrograms",
                  "Interfering program installed: \"%s\" (Debian package %s).", entry.displayName,
                  entry.package);
    }
    return found;
}
