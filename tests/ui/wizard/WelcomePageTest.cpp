// The welcome page's folder: choosing, checking, resetting and committing it.

#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "WizardFixture.h"
#include "platform/DiskSpace.h"
#include "strings/MfcHelper.h"
#include "support/TempFolder.h"
#include "wizard/InstallFolder.h"
#include "wizard/PageWelcome.h"

namespace zavro::test {
namespace {

using namespace zavro::wizard;

// These hooks answer without touching the disk. The working folder is /home/user, the drive type
// comes from the path prefix, and the three protected folders each carry code 0. Free space is a
// terabyte (2^40 = 1,099,511,627,776 bytes), and folder creation always succeeds.
FolderSystem FakeSystem() {
    FolderSystem system;
    system.currentFolder = [] { return std::string("/home/user"); };
    system.driveType = [](const std::string& path) {
        if (path.rfind("/mnt/share", 0) == 0) return zavro::platform::DRIVE_REMOTE;
        if (path.rfind("/media/cdrom", 0) == 0) return zavro::platform::DRIVE_CDROM;
        return zavro::platform::DRIVE_FIXED;
    };
    system.protectedFolders = [] {
        return std::vector<std::pair<std::string, uint32_t>>{{"/opt", 0}, {"/usr", 0}, {"/var/lib", 0}};
    };
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(uint64_t{1} << 40); };
    system.createFolder = [](const std::string&) { return true; };
    return system;
}

TEST(InstallFolderTest, LocationsAreCheckedAsTheProductNeeds) {
    struct Case {
        std::string path;
        uint32_t error;
        std::string result;
    };
    // Relative paths are joined to currentFolder, and doubled slashes, "." and a trailing slash
    // are removed. Containment is judged by whole path components, so /optional is not inside
    // /opt. A refused path comes back empty.
    const Case cases[] = {
        {"/data/Apps/Ostrel Software/ZAVRO", 0, "/data/Apps/Ostrel Software/ZAVRO"},
        {"Apps/x", 0, "/home/user/Apps/x"},       // made absolute
        {"/data//Apps/./x/", 0, "/data/Apps/x"},  // and clean
        {"/opt/Apps", 161, ""},                   // inside the program folder
        {"/usr/local/x", 161, ""},                // inside the system folder
        {"/var/lib/x", 161, ""},                  // inside the data folder
        {"/optional/x", 0, "/optional/x"},        // a longer name is another folder
        {"/mnt/share/x", 161, ""},                // network drive
        {"/media/cdrom/x", 161, ""},              // optical drive
        {"/", 161, ""},
        {"", 87, ""},
    };
    const FolderSystem system = FakeSystem();
    for (const Case& c : cases) {
        const FolderCheck check = CheckLocation(c.path, system);
        EXPECT_EQ(check.error, c.error) << c.path;
        EXPECT_EQ(check.path, c.result) << c.path;
    }
    FolderSystem unresolved = FakeSystem();
    // A single entry with an empty path and code 5 makes that code the error for /data/x, which
    // would otherwise be accepted.
    unresolved.protectedFolders = [] { return std::vector<std::pair<std::string, uint32_t>>{{"", 5}}; };
    EXPECT_EQ(CheckLocation("/data/x", unresolved).error, 5u);
}

TEST(InstallFolderTest, SubfolderIsAppendedWithinTheLengthLimit) {
    // The subfolder is written with a backslash and comes back with a slash, and a trailing slash
    // on the base is not doubled.
    EXPECT_EQ(AppendInstallSubfolder("/data/Apps", "Ostrel Software\\ZAVRO").path,
              "/data/Apps/Ostrel Software/ZAVRO");
    EXPECT_EQ(AppendInstallSubfolder("/data/Apps/", "Ostrel Software\\ZAVRO").path,
              "/data/Apps/Ostrel Software/ZAVRO");
    const std::string subfolder = "Ostrel Software\\ZAVRO";
    // The subfolder has 21 characters, so fits holds 237. A 237-character base plus a slash and
    // the subfolder gives 259 and is accepted; one character more gives 260 and error 206.
    const std::string fits(260 - subfolder.size() - 2, 'a');
    EXPECT_EQ(AppendInstallSubfolder("/" + fits.substr(1), subfolder).error, 0u);
    EXPECT_EQ(AppendInstallSubfolder("/" + fits, subfolder).error, 206u);
}

TEST(InstallFolderTest, CommitNeedsSpaceAndAFolder) {
    FolderSystem system = FakeSystem();
    // With ample space and a folder that can be created, the commit succeeds.
    EXPECT_EQ(CommitFolder("/data/x", system).result, CommitResult::Committed);
    // One byte short of kMinimumFreeBytes fails with 112. Exactly kMinimumFreeBytes passes the
    // space check, so the next failure, 82, comes from folder creation.
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(kMinimumFreeBytes - 1); };
    EXPECT_EQ(CommitFolder("/data/x", system).error, 112u);
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(kMinimumFreeBytes); };
    system.createFolder = [](const std::string&) { return false; };
    EXPECT_EQ(CommitFolder("/data/x", system).error, 82u);
    // Free space that cannot be determined yields CommitResult::Unknown rather than an error, even
    // though createFolder still fails here.
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(); };
    EXPECT_EQ(CommitFolder("/data/x", system).result, CommitResult::Unknown);
}

TEST(InstallFolderTest, RealSystemAnswersForTheSandbox) {
    TestSandbox sandbox;
    const FolderSystem system = RealFolderSystem();
    // A folder that does not exist yet is judged by the nearest folder that does.
    EXPECT_EQ(system.driveType(sandbox.scratch() + "/not/yet"), zavro::platform::DRIVE_FIXED);
    EXPECT_TRUE(system.freeBytes(sandbox.scratch() + "/not/yet").has_value());
    // For the real system, the sandbox root's /opt counts as protected, while the sandbox's
    // scratch folder does not.
    EXPECT_EQ(CheckLocation(sandbox.root() + "/opt/x", system).error, 161u);
    EXPECT_EQ(CheckLocation(sandbox.scratch() + "/x", system).error, 0u);
}

class WelcomePageTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // A reachable update site leaves the requirements page nothing to show, so accepting goes
        // straight on to the progress page.
        SetUpdateSiteReachable(true);
        PrepareApp();
        OpenWizard();
        m_page = static_cast<CPageWelcome*>(Page(IDD_PAGE_WELCOME));
    }
    // 1017 holds the folder shown, even while it is hidden.
    std::string Folder() const { return m_page->GetDlgItemText(1017); }
    bool Shown(int id) const { return m_page->GetDlgItem(id)->isVisible(); }
    // Returns the English text of id with its first %1 replaced by path. A text without %1 makes
    // find return npos, and replace then throws std::out_of_range.
    std::string Message(uint32_t id, const std::string& path) const {
        std::string text;
        LoadStringForLanguage(1033, id, text);
        return text.replace(text.find("%1"), 2, path);
    }

    CPageWelcome* m_page = nullptr;
};

TEST_F(WelcomePageTest, ChoosingAFolderShowsItWithTheProductFolderAndTheResetButton) {
    // Before any choice, the folder box 1017 and button 1018 are hidden and only 1019 is visible,
    // while the box already holds the default folder.
    EXPECT_FALSE(Shown(1017));
    EXPECT_FALSE(Shown(1018));
    EXPECT_TRUE(Shown(1019));
    EXPECT_EQ(Folder(), m_app->m_strDefaultInstallDir);

    const std::string apps = m_sandbox->scratch() + "/Apps";
    // Each opening of the browser takes the next answer from m_folderChoices, and std::nullopt
    // acts as cancelling.
    m_folderChoices = {apps};
    Click(1019);
    // The product's subfolder is appended to the chosen folder.
    EXPECT_EQ(Folder(), apps + "/Ostrel Software/ZAVRO");
    EXPECT_TRUE(Shown(1017));
    EXPECT_TRUE(Shown(1018));
    EXPECT_FALSE(Shown(1019));
    EXPECT_TRUE(m_messages.empty());

    // Choosing the folder that is shown changes nothing: the product folder is not added twice.
    m_folderChoices = {Folder()};
    Click(1016);
    EXPECT_EQ(Folder(), apps + "/Ostrel Software/ZAVRO");

    // 1018 restores the default folder and hides itself.
    Click(1018);
    EXPECT_EQ(Folder(), m_app->m_strDefaultInstallDir);
    EXPECT_FALSE(Shown(1018));
    // Nothing is committed until the page is accepted.
    EXPECT_EQ(m_app->m_strInstallDir, m_app->m_strDefaultInstallDir);
}

// The browser opens where the folder shown is, or as near to it as exists, never in the folder the
// setup program was started from.
TEST_F(WelcomePageTest, TheBrowserOpensAtTheFolderShown) {
    // The default folder must not exist, so the browser has to start at one of its ancestors.
    ASSERT_FALSE(std::filesystem::exists(m_app->m_strDefaultInstallDir));
    const std::string apps = m_sandbox->scratch() + "/Apps";
    std::filesystem::create_directories(apps + "/Ostrel Software");
    // Walks up from the default folder's parent to the first folder that exists, which is where
    // the browser should open while the default is shown.
    std::string existing = std::filesystem::path(m_app->m_strDefaultInstallDir).parent_path().string();
    while (!std::filesystem::is_directory(existing))
        existing = std::filesystem::path(existing).parent_path().string();
    // If that ancestor were the working folder, the test could not tell the two apart.
    ASSERT_NE(existing, std::filesystem::current_path().string());

    m_folderChoices = {apps};
    Click(1019);
    m_folderChoices = {std::nullopt};
    Click(1016);
    std::filesystem::create_directories(apps + "/Ostrel Software/ZAVRO");
    m_folderChoices = {apps};
    Click(1016);
    m_folderChoices = {Folder()};
    Click(1016);
    // There are four openings. With the default shown, the browser starts at existing; with
    // Apps/Ostrel Software/ZAVRO shown but absent, it starts at that folder's parent. After the
    // cancel the default is back, so existing again. Once ZAVRO is created, it opens at ZAVRO
    // itself.
    EXPECT_EQ(m_browseStarts, std::vector<std::string>({existing, apps + "/Ostrel Software", existing,
                                                        apps + "/Ostrel Software/ZAVRO"}));
}

TEST(BrowseStartFolderTest, NearestExistingFolderAndNeverTheWorkingFolder) {
    const TempFolder temp;
    std::filesystem::create_directories(temp.path() + "/a/b");
    struct Case {
        std::string shown;
        std::string start;
    };
    const Case cases[] = {
        {temp.path() + "/a/b", temp.path() + "/a/b"},
        {temp.path() + "/a/b/", temp.path() + "/a/b"},
        {temp.path() + "/a/b/c/d", temp.path() + "/a/b"},
        {temp.path() + "/a/../a/x", temp.path() + "/a"},
        {"relative/folder", "/"},
        {"", "/"},
        {"/", "/"},
    };
    // ".." is resolved before the search, so /a/../a/x starts at /a. Relative, empty and "/"
    // inputs start at "/", never at the working folder.
    for (const auto& c : cases) EXPECT_EQ(zavro::wizard::BrowseStartFolder(c.shown), c.start) << c.shown;
}

TEST_F(WelcomePageTest, ProtectedFolderIsRefusedAndTheBrowserOpensAgain) {
    const std::string system = m_sandbox->root() + "/usr/share";
    const std::string apps = m_sandbox->scratch() + "/Apps";
    // The first answer is a protected folder and is refused with a message; the browser then opens
    // again and takes the second answer.
    m_folderChoices = {system, apps};
    Click(1019);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, Message(61859, system));
    EXPECT_EQ(m_messages[0].icon, zavro::wizard::MessageBoxIcon::Exclamation);
    EXPECT_EQ(Folder(), apps + "/Ostrel Software/ZAVRO");
}

TEST_F(WelcomePageTest, CancellingTheBrowserPutsTheDefaultBack) {
    m_folderChoices = {m_sandbox->scratch() + "/Apps"};
    Click(1019);
    m_folderChoices = {std::nullopt};
    Click(1016);
    EXPECT_EQ(Folder(), m_app->m_strDefaultInstallDir);
    EXPECT_FALSE(Shown(1018));
}

TEST_F(WelcomePageTest, AcceptingCreatesAndCommitsTheFolder) {
    const std::string apps = m_sandbox->scratch() + "/Apps";
    m_folderChoices = {apps};
    Click(1019);
    Click(1);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_app->m_strInstallDir, apps + "/Ostrel Software/ZAVRO");
    EXPECT_TRUE(std::filesystem::is_directory(m_app->m_strInstallDir));
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);  // requirements had nothing to say
}

TEST_F(WelcomePageTest, TooLittleSpaceIsReportedAndTheFolderReset) {
    FolderSystem system = RealFolderSystem();
    // 249 MiB is 261,095,424 bytes, which this test expects to fall short of kMinimumFreeBytes.
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(249ull * 1024 * 1024); };
    m_page->SetFolderSystem(system);
    const std::string apps = m_sandbox->scratch() + "/Apps";
    m_folderChoices = {apps};
    Click(1019);
    // Choosing alone raised no message; the space check runs only when the page is accepted and
    // the folder committed.
    Click(1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, Message(61869, apps + "/Ostrel Software/ZAVRO"));
    EXPECT_EQ(Folder(), m_app->m_strDefaultInstallDir);
    EXPECT_EQ(ActivePage(), IDD_PAGE_WELCOME);
    EXPECT_EQ(m_app->m_strInstallDir, m_app->m_strDefaultInstallDir);
}

TEST_F(WelcomePageTest, LicenseLinkWithAFolderThatCannotBeMadeStaysOnThePage) {
    // A file where the folder's parent should be: the folder cannot be created.
    const std::string blocker = m_sandbox->scratch() + "/blocker";
    // ofstream creates the empty file, and good() confirms it exists before it is used as a
    // parent.
    ASSERT_TRUE(std::ofstream(blocker).good());
    m_folderChoices = {blocker};
    Click(1019);
    // The licence link commits the folder first, so creation fails under the file and the page
    // does not change.
    Click(1116);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, Message(61861, blocker + "/Ostrel Software/ZAVRO"));
    EXPECT_EQ(ActivePage(), IDD_PAGE_WELCOME);

    // With the default folder back, the link leads to the agreement.
    Click(1116);
    EXPECT_EQ(ActivePage(), IDD_PAGE_LICENSE);
}

// When free space cannot be determined, accepting shows no message and yet does not leave the
// page, unlike a commit that succeeds.
TEST_F(WelcomePageTest, FreeSpaceThatCannotBeAskedStaysSilently) {
    FolderSystem system = RealFolderSystem();
    system.freeBytes = [](const std::string&) { return std::optional<uint64_t>(); };
    m_page->SetFolderSystem(system);
    Click(1);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ActivePage(), IDD_PAGE_WELCOME);
}

}  // namespace
}  // namespace zavro::test
