/*
 * Works out which product edition is installed and whether the new one upgrades or downgrades it,
 * in two passes over one InstallDecisionState. The installer-database pass probes product codes
 * through the lookup callback and copies the installed version and location. The service/registry
 * pass may then overwrite the product code, the flags and the vendor. Each pass ends by logging
 * the resulting codes and flags through the caller's log sink.
 */
#include "app/InstallDecision.h"

#include <cctype>
#include <cstdio>

#include "log/ClientLog.h"

namespace zavro::app {

namespace {

std::string Format(const char* format, auto... values) {
    char text[512];
    // Output past 511 characters is cut by snprintf, so a long vendor name shortens the log line
    // rather than overrunning the buffer.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

void LogOutcome(const InstallDecisionState& state, const char* basis, const DecisionLog& log) {
    log(LOG_LEVEL_VERBOSE, Format("Based on %s: m_nInstalledProductCode: %u.  m_nNewProductCode: %u.", basis,
                                  static_cast<unsigned>(state.installedProductCode),
                                  static_cast<unsigned>(state.newProductCode)));
    log(LOG_LEVEL_VERBOSE, Format("Based on %s: m_bDowngrade = %u.", basis, state.downgrade ? 1u : 0u));
    log(LOG_LEVEL_VERBOSE, Format("Based on %s: m_bUpgrade = %u.", basis, state.upgrade ? 1u : 0u));
}

// Only the product code is filled in. The lookup's bool answers whether that code is installed,
// and the rest of the record is dropped.
bool IsInstalled(const InstallInfoLookup& lookup, int32_t productCode) {
    CVInstalledProgram program;
    program.m_nProductCode = productCode;
    return lookup(program);
}

// Compares byte by byte with locale case folding: "Fennick" matches "fennick", and strings of
// different lengths fail at once.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

SoftwareUpdateAnswer AnswerFromSoftwareUpdateConfig(
    const TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig& config) {
    SoftwareUpdateAnswer answer;
    answer.hasQuorlConfig = config.HasQUORLConfig();
    if (answer.hasQuorlConfig) {
        answer.vendor = config.QUORLConfig().Vendor();
        answer.productId = static_cast<int32_t>(config.QUORLConfig().ProductID());
    }
    return answer;
}

void DecideFromInstallerDatabase(InstallDecisionState& state, const InstallInfoLookup& lookup,
                                 const DecisionLog& log) {
    // The probes are ordered and exclusive. If the Fennick code and the full edition are both
    // found, Fennick wins and forces an upgrade.
    if (IsInstalled(lookup, kProductCodeFennick)) {
        state.installedProductCode = kProductCodeFennick;
        state.upgrade = true;
        state.downgrade = false;
    } else if (IsInstalled(lookup, kProductCodeBasic)) {
        state.installedProductCode = kProductCodeBasic;
        // Basic installed and Full incoming is an upgrade. Any other new code leaves the flags as
        // the caller set them.
        if (state.newProductCode == kProductCodeFull) {
            state.upgrade = true;
            state.downgrade = false;
        }
    } else if (IsInstalled(lookup, kProductCodeFull)) {
        state.installedProductCode = kProductCodeFull;
        if (state.newProductCode == kProductCodeBasic) {
            state.downgrade = true;
            state.upgrade = false;
        }
    }
    // Zero means no probe hit, so version and location keep their defaults.
    if (state.installedProductCode != 0) {
        // Ask the update service about the installed version, not the default one.
        CVInstalledProgram installed;
        installed.m_nProductCode = state.installedProductCode;
        if (lookup(installed)) {
            state.version = installed.m_strVersion;
            state.installedLocation = installed.m_strInstallLocation;
        } else {
            log(LOG_LEVEL_VERBOSE, "GetZavroInstallInfo() failed after getting installed product code.");
        }
    }
    LogOutcome(state, "MSI", log);
}

bool DecideFromServiceOrRegistry(InstallDecisionState& state,
                                 const std::optional<SoftwareUpdateAnswer>& service,
                                 const std::optional<std::string>& registryProduct, const DecisionLog& log) {
    bool identified = false;
    // Without a service answer only the registry can identify the product, and only as the Fennick
    // code. Any other product name identifies nothing.
    if (!service) {
        if (registryProduct && EqualsIgnoringCase(*registryProduct, "fennick")) {
            state.upgrade = true;
            state.installedProductCode = kProductCodeFennick;
            identified = true;
        }
    } else if (service->hasQuorlConfig) {
        log(LOG_LEVEL_VERBOSE, Format("Replacing QUORL Vendor \"%s\" with \"%s\"", state.vendor.c_str(),
                                      service->vendor.c_str()));
        state.vendor = service->vendor;
        // The service's id is stored even when it is unrecognized. A code that is neither edition
        // still replaces the first pass's result, while the function returns false.
        state.installedProductCode = service->productId;
        // For example, the service reports Full and the new code is Basic: downgrade is set and
        // upgrade cleared. If the new code is Full too, the flags stay as they were.
        if (service->productId == kProductCodeFull) {
            if (state.newProductCode != kProductCodeFull) {
                state.downgrade = true;
                state.upgrade = false;
            }
            identified = true;
        } else if (service->productId == kProductCodeBasic) {
            if (state.newProductCode != kProductCodeBasic) {
                state.upgrade = true;
                state.downgrade = false;
            }
            identified = true;
        } else {
            log(LOG_LEVEL_VERBOSE,
                Format("Unrecognized ProductID code from QUORLConfig: %d", service->productId));
        }
    } else {
        log(LOG_LEVEL_VERBOSE, "WARNING: IsValidQUORLConfig() returned false.  ");
    }
    LogOutcome(state, "Service/Registry", log);
    return identified;
}

}  // namespace zavro::app
