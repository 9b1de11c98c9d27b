#pragma once
// Running the product package of build/packages in a sandbox, and looking at what it left.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSandbox.h"

namespace zavro::test {

inline constexpr const char* kProductCode = "{5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}";
inline constexpr const char* kUpgradeCode = "{FA0F7527-B8F1-4541-A077-22F7B7829518}";
inline constexpr const char* kUninstallEntry =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}";
inline constexpr const char* kInstallerDatabaseProduct =
    "Software\\ZAVRO Platform\\Installer\\Products\\{5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}";
// The low byte of 3010 and 1603: what the operating system passes on as the exit status.
inline constexpr int kStatusRestart = 3010 & 0xFF;
inline constexpr int kStatusFailure = 1603 & 0xFF;

// The line the setup program reports from an installer's log: the "Error" line right before
// "Return value 3.".
std::string ErrorBeforeReturnValue3(const std::string& log);

class ProductPackageTest : public ::testing::Test {
protected:
    // build/packages/ZAVROSetup.
    static std::string Package();
    // The payload folder the build packed (package.ini, files/, system/).
    static std::string Payload();
    // A package like the build's with another version and, when given, another service line and
    // product code in package.ini, written into the scratch folder.
    std::string PackVersion(const std::string& version,
                            const std::optional<std::string>& service = std::nullopt,
                            const std::optional<std::string>& productCode = std::nullopt);

    // Runs a package with the setup program's command line for INSTALLDIR "/opt/Ostrel Software/ZAVRO".
    ProgramOutput Install(const std::string& package, const std::string& outcome = "");
    ProgramOutput Uninstall(const std::vector<std::string>& extra = {});

    std::string InstallDir() const;
    std::string ConfigFolder() const;
    std::string LogText() const;
    // A REG_SZ value of HKLM, nullopt when the key or value is missing.
    std::optional<std::string> MachineString(const std::string& key, const std::string& name) const;
    bool MachineKeyExists(const std::string& key) const;
    // Nothing of the product anywhere: folders, system files, registrations, staging leftovers.
    void ExpectNothingInstalled() const;

    TestSandbox m_sandbox;
};

}  // namespace zavro::test
