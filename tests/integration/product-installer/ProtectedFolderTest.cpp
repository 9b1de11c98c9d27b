// The product's service runs as root from its install folder: a folder another account could
// change, or one below such a folder, is refused before anything is installed.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ProductPackageSupport.h"
#include "support/ScopedUmask.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// Skipped when no second account is available, since two of the cases hand folders to that
// account.
TEST_F(ProductPackageTest, AnInstallFolderAnotherAccountCanChangeIsRefused) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    const std::string company = m_sandbox.root() + "/opt/Ostrel Software";
    // Each case sets up one way the install folder could be changed by someone other than root: an
    // owner or open mode on a parent, or an owner on the folder itself.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a folder above it belongs to the other account",
         [&] {
             fs::create_directories(company);
             GiveTo(*account, company);
         }},
        {"a folder above it is open to every user",
         [&] {
             fs::create_directories(company);
             ::chmod(company.c_str(), 0777);
         }},
        {"the folder itself belongs to the other account",
         [&] {
             fs::create_directories(InstallDir());
             GiveTo(*account, InstallDir());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears opt before each case so the owner or mode one case set does not carry into the
        // next.
        fs::remove_all(m_sandbox.root() + "/opt");
        c.arrange();
        const auto run = Install(Package());
        // The refusal must fail the whole run with 1603's low byte, and the error line before
        // "Return value 3." must give the reason.
        EXPECT_EQ(run.exitCode, kStatusFailure) << LogText();
        const std::string line = ErrorBeforeReturnValue3(LogText());
        EXPECT_NE(line.find("is not protected from other users"), std::string::npos) << line;
        // Neither the service binary nor its unit may exist, which shows the refusal came before
        // any file was written.
        EXPECT_FALSE(fs::exists(InstallDir() + "/tqamd"));
        EXPECT_FALSE(fs::exists(m_sandbox.root() + "/etc/systemd/system/tqamd.service"));
    }
    // The same package installs once the folders are root's again.
    fs::remove_all(m_sandbox.root() + "/opt");
    // The package succeeds on the same sandbox once opt is gone, so the refusals came from the
    // arranged folders and not from the package.
    const auto run = Install(Package());
    EXPECT_EQ(run.exitCode, 0) << LogText();
}

// The entries below the install folder (folders and files, not links) that others may write.
std::vector<std::string> OpenEntries(const std::string& folder) {
    // Takes an error_code, so a missing or unreadable folder ends the walk and returns what was
    // found so far instead of throwing.
    std::vector<std::string> open;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Uses lstat so a link is judged as itself and not by its target; links are skipped
        // because their own permission bits are always open on Linux.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
            (st.st_mode & (S_IWGRP | S_IWOTH)))
            open.push_back(it->path().string());
    }
    return open;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky; a directory
    // reported as 040755 gives 0755.
    return st.st_mode & 07777;
}

TEST_F(ProductPackageTest, AnOpenUmaskLeavesNothingOthersCanChange) {
    {
        // The umask applies only inside this block, to the install run; the checks below run with
        // the usual umask.
        const ScopedUmask open(0);
        const auto run = Install(Package());
        ASSERT_EQ(run.exitCode, 0) << LogText();
    }
    for (const std::string& folder :
         {m_sandbox.root() + "/opt/Ostrel Software", InstallDir(), ConfigFolder()}) {
        SCOPED_TRACE(folder);
        // Each folder the installer creates must be exactly 0755 even though the umask left every
        // permission bit open.
        EXPECT_EQ(ModeOf(folder), 0755u);
    }
    EXPECT_EQ(OpenEntries(InstallDir()), std::vector<std::string>());
    // Only group and other write is checked here, because the registry file's other bits may vary.
    EXPECT_EQ(ModeOf(m_sandbox.root() + "/var/lib/zavro/registry") & (S_IWGRP | S_IWOTH), 0u);
}

TEST_F(ProductPackageTest, AnInstallFolderLeftOpenIsClosedWhenEverythingInItIsRoots) {
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    // What an earlier run under "umask 000" left: the folder and a folder of the product's own
    // data open to every user, everything in them root's.
    const std::string data = InstallDir() + "/Definitions/extra";
    fs::create_directories(data);
    std::ofstream(data + "/kept.dat") << "definitions\n";
    // Opens the install folder, the folder of the product's data, and one file inside it to every
    // user, while root still owns them all.
    for (const std::string& path : {InstallDir(), InstallDir() + "/Definitions", data, data + "/kept.dat"})
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

    const auto run = Install(Package());
    ASSERT_EQ(run.exitCode, 0) << LogText();
    EXPECT_EQ(ModeOf(InstallDir()), 0755u);
    EXPECT_EQ(OpenEntries(InstallDir()), std::vector<std::string>());
    EXPECT_TRUE(fs::exists(data + "/kept.dat")) << "the product's own data was not kept";
    // The installer must name in its log the folder it closed.
    EXPECT_NE(LogText().find("Closed to other users what an earlier run left open: " + InstallDir()),
              std::string::npos)
        << LogText();
}

// Unlike the case above, one entry in the open folder belongs to another account, so the installer
// refuses instead of closing the folder.
TEST_F(ProductPackageTest, AnOpenInstallFolderHoldingAnotherAccountsEntryIsRefusedNamingIt) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    ASSERT_EQ(::chmod(InstallDir().c_str(), 0777), 0);
    ASSERT_EQ(::chmod((InstallDir() + "/Definitions").c_str(), 0777), 0);
    const std::string planted = InstallDir() + "/Definitions/planted.so";
    std::ofstream(planted) << "theirs\n";
    ASSERT_TRUE(GiveTo(*account, planted));
    const std::string before = ReadFile(InstallDir() + "/tqamd");

    const auto run = Install(Package());
    EXPECT_EQ(run.exitCode, kStatusFailure) << LogText();
    const std::string line = ErrorBeforeReturnValue3(LogText());
    EXPECT_NE(line.find("holds entries that belong to other accounts"), std::string::npos) << line;
    // The error names the entry and its owner's numeric uid in the form "path (user N)".
    EXPECT_NE(line.find(planted + " (user " + std::to_string(account->uid) + ")"), std::string::npos) << line;
    // Refused before anything was written: the folder is as it was, open, with the entry in it.
    EXPECT_EQ(ModeOf(InstallDir()), 0777u);
    EXPECT_TRUE(fs::exists(planted));
    // The installed service binary is byte for byte what it was before the run.
    EXPECT_EQ(ReadFile(InstallDir() + "/tqamd"), before);
}

}  // namespace
}  // namespace zavro::test
