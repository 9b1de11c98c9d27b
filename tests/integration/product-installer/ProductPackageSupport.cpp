/*
 * Drives the product package in a sandbox and inspects what it left behind. PackVersion copies the
 * built payload into the scratch folder, rewrites package.ini and packs it with product-pack.
 * Install and Uninstall run the package or the installed uninstaller as separate processes. The
 * remaining helpers read the sandboxed log, folders and HKLM registry keys, and
 * ExpectNothingInstalled checks them all for leftovers. Every path is built from m_sandbox, so
 * each test sees only its own sandbox.
 */
#include "ProductPackageSupport.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"
#include "platform/Registry.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

// Walks the log line by line and keeps the line before it. For "Error 1603. X" followed by "Return
// value 3." it returns "Error 1603. X". A match on the first line returns an empty string, and a
// log with no match returns the placeholder text.
std::string ErrorBeforeReturnValue3(const std::string& log) {
    std::istringstream lines(log);
    std::string previous, line;
    while (std::getline(lines, line)) {
        if (line.find("Return value 3.") != std::string::npos) return previous;
        previous = line;
    }
    return "<no Return value 3.>";
}

std::string ProductPackageTest::Package() {
    return BuildDir() + "/packages/ZAVROSetup";
}

std::string ProductPackageTest::Payload() {
    return BuildDir() + "/product-package/payload";
}

std::string ProductPackageTest::PackVersion(const std::string& version,
                                            const std::optional<std::string>& service,
                                            const std::optional<std::string>& productCode) {
    const std::string payload = m_sandbox.scratch() + "/payload-" + version;
    // fs::copy without overwrite options fails on files that already exist, so each version can be
    // packed only once per test.
    fs::copy(Payload(), payload, fs::copy_options::recursive);
    std::string ini = ReadFile(payload + "/package.ini");
    // Only a version line that follows a newline is rewritten, and the spacing before "=" is kept
    // through $1.
    ini = std::regex_replace(ini, std::regex("\nversion( *)= [^\n]*"), "\nversion$1= " + version);
    if (service)
        ini = std::regex_replace(ini, std::regex("\nservice *= [^\n]*"), "") + "service = " + *service + "\n";
    if (productCode)
        ini = std::regex_replace(ini, std::regex("product-code( *)= [^\\n]*"),
                                 "product-code$1= " + *productCode);
    WriteFile(payload + "/package.ini", ini);
    const std::string output = m_sandbox.scratch() + "/ZAVROSetup-" + version;
    // The package is the built product-installer program packed with the rewritten payload; a
    // failed pack is recorded as a test failure, but the output path is still returned.
    const auto packed = RunProgramSeparately({BuildProgram("product-pack"), "--program",
                                              BuildDir() + "/product-package/product-installer", "--payload",
                                              payload, "--output", output});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    return output;
}

ProgramOutput ProductPackageTest::Install(const std::string& package, const std::string& outcome) {
    // An empty outcome unsets ZAVRO_PRODUCT_OUTCOME rather than setting it to an empty value.
    m_sandbox.SetEnv("ZAVRO_PRODUCT_OUTCOME",
                     outcome.empty() ? std::nullopt : std::optional<std::string>(outcome));
    // The arguments the setup program's command line splits into.
    return RunProgramSeparately(
        {package, "-s", R"(-vINSTALLDIR="/opt/Ostrel Software/ZAVRO" /qn /norestart)"});
}

ProgramOutput ProductPackageTest::Uninstall(const std::vector<std::string>& extra) {
    std::vector<std::string> argv{InstallDir() + "/ZAVROUninstall", "--uninstall"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgramSeparately(argv);
}

std::string ProductPackageTest::InstallDir() const {
    return m_sandbox.root() + "/opt/Ostrel Software/ZAVRO";
}

std::string ProductPackageTest::ConfigFolder() const {
    return m_sandbox.root() + "/var/lib/Ostrel Software/AntiMalware";
}

std::string ProductPackageTest::LogText() const {
    return ReadFile(m_sandbox.root() + "/tmp/OstrelZAVROInstaller.log");
}

std::optional<std::string> ProductPackageTest::MachineString(const std::string& key,
                                                             const std::string& name) const {
    RegistryKey opened;
    std::string value;
    // Open and QueryString both return 0 on success; any other code, whether for the key or the
    // value, gives nullopt.
    if (RegistryKey::Open(RegistryHive::LocalMachine, key, opened) != 0 ||
        opened.QueryString(name, value) != 0) {
        return std::nullopt;
    }
    return value;
}

bool ProductPackageTest::MachineKeyExists(const std::string& key) const {
    RegistryKey opened;
    return RegistryKey::Open(RegistryHive::LocalMachine, key, opened) == 0;
}

void ProductPackageTest::ExpectNothingInstalled() const {
    const std::string opt = m_sandbox.root() + "/opt";
    if (fs::exists(opt)) {
        // Each leftover below opt is reported as its own failure; an opt folder that exists but is
        // empty passes.
        for (const auto& entry : fs::recursive_directory_iterator(opt))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
    EXPECT_FALSE(fs::exists(m_sandbox.root() + "/etc/systemd/system/tqamd.service"));
    EXPECT_FALSE(fs::exists(m_sandbox.root() + "/etc/dbus-1/system.d/com.ostrel.TQAM.conf"));
    EXPECT_FALSE(MachineKeyExists("Software\\VODUZad"));
    EXPECT_FALSE(MachineKeyExists(kUninstallEntry));
    EXPECT_FALSE(MachineKeyExists(kInstallerDatabaseProduct));
    std::string related;
    // Asking for index 0 must already run out of items, meaning no product with the upgrade code
    // remains registered; any name found is printed.
    EXPECT_EQ(platform::EnumRelatedProducts(kUpgradeCode, 0, 0, related), platform::ERROR_NO_MORE_ITEMS)
        << related;
}

}  // namespace zavro::test
