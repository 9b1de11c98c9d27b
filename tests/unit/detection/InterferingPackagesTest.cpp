// The Debian packages of interfering products: the table agrees with the product's incompatibility
// data, and the scan of installed programs finds them in dpkg's status file beside the Uninstall list.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "detection/InterferingPackages.h"
#include "detection/UninstallScan.h"
#include "incompat/IncompatsData.h"
#include "platform/Registry.h"
#include "support/BuildPaths.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// Every package sign of incompats.dat, and the display name of its program.
std::map<std::string, std::string> PackagesOfIncompatsData() {
    std::vector<incompat::ProgramSigns> programs;
    std::string error;
    EXPECT_TRUE(incompat::ReadIncompatsData(zavro::test::SourceDir() + "/product/incompat/incompats.dat",
                                            programs, error))
        << error;
    std::map<std::string, std::string> packages;
    for (const incompat::ProgramSigns& program : programs) {
        for (const std::string& package : program.packages) packages.emplace(package, program.displayName);
    }
    return packages;
}

// The setup program warns of the same packages, under the same names, as the installed product's
// library later refuses active protection for.
TEST(InterferingPackagesTest, TheTableAgreesWithTheIncompatibilityData) {
    const std::map<std::string, std::string> data = PackagesOfIncompatsData();
    ASSERT_FALSE(data.empty());
    std::map<std::string, std::string> table;
    for (const InterferingPackage& entry : kInterferingPackages) {
        EXPECT_TRUE(table.emplace(entry.package, entry.displayName).second) << "twice: " << entry.package;
    }
    EXPECT_EQ(table, data);
}

class InterferingPackagesScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        std::filesystem::create_directories(m_sandbox->root() + "/var/lib/dpkg");
        std::filesystem::copy_file(zavro::test::SourceDir() + "/tests/fixtures/dpkg/status",
                                   m_sandbox->root() + "/var/lib/dpkg/status");
    }
    void TearDown() override { m_sandbox.reset(); }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

// The fixture has clamav-daemon installed, eea removed with its configuration kept, and a
// description whose continuation lines read like an installed mdatp.
TEST_F(InterferingPackagesScanTest, InstalledPackagesAreNamedBesideTheUninstallList) {
    std::list<std::string> list;
    EXPECT_TRUE(CVInstallHelper().FindInterferingPrograms(list));  // no Uninstall key at all
    EXPECT_EQ(list, std::list<std::string>{"ClamAV on-access scanner"});

    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norton360", key),
              0u);
    ASSERT_EQ(key.SetValue("DisplayName", RegistryValue::String("Norton 360")), 0u);
    list.clear();
    EXPECT_TRUE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_EQ(list, (std::list<std::string>{"ClamAV on-access scanner", "Norton 360"}));

    // Each name once: a second scan adds nothing and so reports nothing found.
    EXPECT_FALSE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
