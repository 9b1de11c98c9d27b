// An upgrade over an installed product, a failed upgrade, and removal.

#include <filesystem>

#include "ProductPackageSupport.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// Adds a helper that installs 5.0.5 and then changes the installation the way use would, which the
// upgrade tests compare against afterwards.
class UpgradeTest : public ProductPackageTest {
protected:
    // An older version installed and used: a configuration file, definitions the product
    // downloaded itself, and a package file that got changed.
    void InstallOlderAndUseIt() {
        const std::string older = PackVersion("5.0.5");
        ASSERT_EQ(Install(older).exitCode, 0) << LogText();
        // Confirms that the older version is registered before it is changed, so later checks that
        // still find 5.0.5 mean that nothing was rolled forward.
        ASSERT_EQ(MachineString(kInstallerDatabaseProduct, "VersionString"), "5.0.5");
        WriteFile(ConfigFolder() + "/ScanConfig.xml", "<ScanConfig/>");
        fs::create_directories(InstallDir() + "/Definitions");
        ASSERT_TRUE(WriteFile(InstallDir() + "/Definitions/CatID.vdx", "definitions 100"));
        // Overwrites a file that the package installed, so a test can tell whether the package
        // replaced it or left it alone.
        WriteFile(InstallDir() + "/ZAVROUninstall", "changed");
    }
};

TEST_F(UpgradeTest, ReplacesTheFilesAndKeepsConfigurationAndDefinitions) {
    InstallOlderAndUseIt();
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    EXPECT_EQ(MachineString(kInstallerDatabaseProduct, "VersionString"), "5.1.0");
    EXPECT_EQ(MachineString(kUninstallEntry, "DisplayVersion"), "5.1.0");
    EXPECT_EQ(ReadFile(ConfigFolder() + "/ScanConfig.xml"), "<ScanConfig/>");
    EXPECT_EQ(ReadFile(InstallDir() + "/Definitions/CatID.vdx"), "definitions 100");
    EXPECT_NE(ReadFile(InstallDir() + "/ZAVROUninstall"), "changed");
    // Only the ZAVRO folder may remain beside the install folder; any other entry in the parent
    // counts as a leftover copy of the old installation.
    for (const auto& entry : fs::directory_iterator(fs::path(InstallDir()).parent_path())) {
        EXPECT_EQ(entry.path().filename(), "ZAVRO");  // no saved old folder left
    }
}

TEST_F(UpgradeTest, AFailedUpgradeLeavesTheOlderProductAsItWas) {
    InstallOlderAndUseIt();
    // Each outcome is set through ZAVRO_PRODUCT_OUTCOME; both runs start from the same older
    // state, since a failure must change nothing.
    for (const char* outcome : {"fail:InstallFiles", "fail"}) {
        SCOPED_TRACE(outcome);
        EXPECT_EQ(Install(Package(), outcome).exitCode, kStatusFailure);
        EXPECT_EQ(MachineString(kInstallerDatabaseProduct, "VersionString"), "5.0.5");
        EXPECT_EQ(MachineString(kUninstallEntry, "DisplayVersion"), "5.0.5");
        // The install folder recorded under Software\VODUZad must still be the one the older
        // version used.
        EXPECT_EQ(MachineString("Software\\VODUZad", "INSTALLDIR"), InstallDir());
        EXPECT_EQ(ReadFile(InstallDir() + "/ZAVROUninstall"), "changed");
        EXPECT_EQ(ReadFile(InstallDir() + "/Definitions/CatID.vdx"), "definitions 100");
        EXPECT_EQ(ReadFile(ConfigFolder() + "/ScanConfig.xml"), "<ScanConfig/>");
    }
}

TEST_F(UpgradeTest, AnOlderVersionWithItsOwnProductCodeIsReplaced) {
    const std::string olderCode = "{11111111-2222-3333-4444-555555555555}";
    const std::string olderUninstall =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + olderCode;
    const std::string olderProduct = "Software\\ZAVRO Platform\\Installer\\Products\\" + olderCode;
    // The older version is packed with its own product code, so it registers under keys that the
    // current package's code does not share.
    ASSERT_EQ(Install(PackVersion("4.9.0", std::nullopt, olderCode)).exitCode, 0) << LogText();
    ASSERT_TRUE(MachineKeyExists(olderUninstall));

    // A failed run must keep the older version's entries and must not create the new one's
    // uninstall entry.
    EXPECT_EQ(Install(Package(), "fail").exitCode, kStatusFailure);
    EXPECT_EQ(MachineString(olderUninstall, "DisplayVersion"), "4.9.0");
    EXPECT_EQ(MachineString(olderProduct, "VersionString"), "4.9.0");
    EXPECT_FALSE(MachineKeyExists(kUninstallEntry));

    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    // A successful run removes both keys of the older code and registers the new version under its
    // own code.
    EXPECT_FALSE(MachineKeyExists(olderUninstall));
    EXPECT_FALSE(MachineKeyExists(olderProduct));
    EXPECT_EQ(MachineString(kUninstallEntry, "DisplayVersion"), "5.1.0");
    EXPECT_EQ(MachineString(kInstallerDatabaseProduct, "VersionString"), "5.1.0");
}

TEST_F(ProductPackageTest, UninstallRemovesTheProductAndKeepsItsConfiguration) {
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    WriteFile(ConfigFolder() + "/ScanConfig.xml", "<ScanConfig/>");
    const auto removed = Uninstall();
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_NE(removed.out.find("ZAVRO has been removed."), std::string::npos) << removed.out;
    ExpectNothingInstalled();
    EXPECT_EQ(ReadFile(ConfigFolder() + "/ScanConfig.xml"), "<ScanConfig/>");

    // Once gone, a second removal says so.
    const auto again = RunProgramSeparately({BuildDir() + "/bin/product-installer", "--uninstall"});
    // The installed uninstaller is gone, so the built product-installer is run instead; it must
    // exit 1 and report on stderr that the product is not installed.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("not installed"), std::string::npos) << again.err;
}

TEST_F(ProductPackageTest, UninstallWithPurgeAlsoRemovesTheConfiguration) {
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    WriteFile(ConfigFolder() + "/ScanConfig.xml", "<ScanConfig/>");
    // With --purge the configuration folder goes as well, which the plain uninstall test shows is
    // otherwise kept.
    EXPECT_EQ(Uninstall({"--purge"}).exitCode, 0);
    ExpectNothingInstalled();
    EXPECT_FALSE(fs::exists(ConfigFolder()));
}

}  // namespace
}  // namespace zavro::test
