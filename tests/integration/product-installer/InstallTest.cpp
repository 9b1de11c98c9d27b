// A fresh installation: everything the package promises is in place.

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "ProductPackageSupport.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// Installs the build's package, then checks the installed files byte for byte, the file list, the
// machine values, the uninstall entry and the log.
TEST_F(ProductPackageTest, InstallsEveryFileRegistrationAndItsLog) {
    const auto run = Install(Package());
    ASSERT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(run.out, "");  // -s: silent

    // Every file of the payload, byte for byte, and the uninstaller beside them.
    const fs::path files = fs::path(Payload()) / "files";
    std::set<std::string> packaged;
    // Every payload file's relative path is collected, and its installed copy must match it.
    for (const auto& entry : fs::recursive_directory_iterator(files)) {
        if (entry.is_directory()) continue;
        const std::string relative = fs::relative(entry.path(), files).string();
        packaged.insert(relative);
        EXPECT_EQ(ReadFile(InstallDir() + "/" + relative), ReadFile(entry.path().string())) << relative;
    }
    struct stat st {};
    ASSERT_EQ(::stat((InstallDir() + "/ZAVROUninstall").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    std::set<std::string> listed;
    std::ifstream list(InstallDir() + "/.zavro-files");
    for (std::string line; std::getline(list, line);) listed.insert(line);
    // .zavro-files must list every payload file plus ZAVROUninstall and nothing else. Comparing
    // sets ignores the order of the lines.
    packaged.insert("ZAVROUninstall");
    EXPECT_EQ(listed, packaged);
    EXPECT_TRUE(fs::is_directory(ConfigFolder()));
    // No staging or saved folders stay beside the product.
    for (const auto& entry : fs::directory_iterator(fs::path(InstallDir()).parent_path())) {
        // The install folder's parent may hold only ZAVRO itself.
        EXPECT_EQ(entry.path().filename(), "ZAVRO");
    }

    EXPECT_EQ(MachineString("Software\\VODUZad", "INSTALLDIR"), InstallDir());
    EXPECT_EQ(MachineString("Software\\VODUZad", "Product"), "ZAVRO");
    EXPECT_EQ(MachineString("Software\\VODUZad", "Company"), "Ostrel Software");

    EXPECT_EQ(MachineString(kInstallerDatabaseProduct, "UpgradeCode"), kUpgradeCode);
    const std::pair<const char*, const char*> properties[] = {{"ProductName", "ZAVRO Halvex 2012"},
                                                              {"Publisher", "Ostrel Software"},
                                                              {"VersionString", "5.1.0"},
                                                              {"State", "5"},
                                                              {"VersionMajor", "5"},
                                                              {"VersionMinor", "1"},
                                                              {"InstalledLanguage", "1033"}};
    for (const auto& [name, value] : properties) {
        EXPECT_EQ(MachineString(kInstallerDatabaseProduct, name), value) << name;
    }
    EXPECT_EQ(MachineString(kInstallerDatabaseProduct, "InstallLocation"), InstallDir());

    EXPECT_EQ(MachineString(kUninstallEntry, "DisplayName"), "ZAVRO Halvex 2012");
    EXPECT_EQ(MachineString(kUninstallEntry, "DisplayVersion"), "5.1.0");
    EXPECT_EQ(MachineString(kUninstallEntry, "Publisher"), "Ostrel Software");
    EXPECT_EQ(MachineString(kUninstallEntry, "UninstallString"),
              "\"" + InstallDir() + "/ZAVROUninstall\" --uninstall");

    // The log records INSTALLDIR and success, and the engine returns 0. It must not contain
    // "Return value 3.", the line that failed runs write before their error.
    const std::string log = LogText();
    EXPECT_NE(log.find("INSTALLDIR = " + InstallDir()), std::string::npos) << log;
    EXPECT_NE(log.find("Installation completed successfully."), std::string::npos) << log;
    EXPECT_NE(log.find("MainEngineThread is returning 0"), std::string::npos);
    EXPECT_EQ(log.find("Return value 3."), std::string::npos);
}

// The installed unit must have @INSTALLDIR@ replaced everywhere and must equal the source template
// after the same replacement. The bus policy file must be copied unchanged.
TEST_F(ProductPackageTest, TheServiceUnitNamesTheChosenFolder) {
    ASSERT_TRUE(fs::exists(Payload() + "/system/tqamd.service")) << "the package carries no service unit";
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    const std::string unit = ReadFile(m_sandbox.root() + "/etc/systemd/system/tqamd.service");
    EXPECT_EQ(unit.find("@INSTALLDIR@"), std::string::npos) << unit;
    EXPECT_NE(unit.find(InstallDir()), std::string::npos) << unit;
    // The unit starts the service where the package put it.
    const std::string execStart = "\nExecStart=\"" + InstallDir() + "/tqamd\"\n";
    EXPECT_NE(unit.find(execStart), std::string::npos) << unit;
    EXPECT_EQ(::access((InstallDir() + "/tqamd").c_str(), X_OK), 0)
        << "no service program where the unit looks";
    // The unit and the bus policy come from the one source the service's folder keeps.
    std::string expectedUnit = ReadFile(SourceDir() + "/product/tqamd/tqamd.service.in");
    // Each pass searches from the start of the text. The loop ends because the replacement text
    // does not contain the placeholder.
    for (size_t at; (at = expectedUnit.find("@INSTALLDIR@")) != std::string::npos;)
        expectedUnit.replace(at, std::strlen("@INSTALLDIR@"), InstallDir());
    EXPECT_EQ(unit, expectedUnit);
    EXPECT_EQ(ReadFile(m_sandbox.root() + "/etc/dbus-1/system.d/com.ostrel.TQAM.conf"),
              ReadFile(SourceDir() + "/product/tqamd/com.ostrel.TQAM.conf"));
    // systemd reads it as meant: the folder (with its blank) is one absolute path everywhere.
    const std::string analyze = FindProgram("systemd-analyze");
    // Without systemd-analyze the test is skipped, after every expectation above has already run.
    if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed";
    const auto verified =
        RunProgramSeparately({analyze, "verify", m_sandbox.root() + "/etc/systemd/system/tqamd.service"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.err, "");
}

// With no outcome variable set, the package runs normally. A folder given as /srv/zavro/ is
// created under the sandbox root, and the stored INSTALLDIR has no trailing slash.
TEST_F(ProductPackageTest, AFolderOutsideTheSandboxIsTakenInsideIt) {
    m_sandbox.SetEnv("ZAVRO_PRODUCT_OUTCOME", std::nullopt);
    const auto run = RunProgramSeparately({Package(), "-v", "INSTALLDIR=/srv/zavro/ /qn"});
    ASSERT_EQ(run.exitCode, 0) << LogText();
    EXPECT_TRUE(fs::exists(m_sandbox.root() + "/srv/zavro/ZAVROUninstall"));
    EXPECT_FALSE(fs::exists("/srv/zavro"));
    EXPECT_EQ(MachineString("Software\\VODUZad", "INSTALLDIR"), m_sandbox.root() + "/srv/zavro");
}

// Without -s or /qn, progress lines go to standard output and the product goes to the default
// folder.
TEST_F(ProductPackageTest, WithoutQuietOptionsItShowsItsProgress) {
    const auto run = RunProgramSeparately({Package()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Action start"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Installation completed successfully."), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(InstallDir() + "/ZAVROUninstall"));  // the default folder
}

// Each of the four malformed command lines exits with status 2 and points to --help. --help itself
// exits 0 and describes INSTALLDIR, and none of these runs installs anything.
TEST_F(ProductPackageTest, CommandLineMistakesAreReportedWithStatus2) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"-v/qz"}, {"-vINSTALLDIR"}, {"--purge"}}) {
        std::vector<std::string> argv{Package()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto run = RunProgramSeparately(argv);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    const auto help = RunProgramSeparately({Package(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("INSTALLDIR"), std::string::npos);
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace zavro::test
