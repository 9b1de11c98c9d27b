// The private temporary folder of a root process, and the files it may trust: another account
// (a real second one) prepares the places and files a root process might be led to use.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/PrivateTempFolder.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

using namespace zavro::platform;
namespace fs = std::filesystem;

namespace {

// Gives nullopt for an unset variable, so the checks can tell unset from empty when comparing
// against the optional TEMP and TMPDIR of each case.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class PrivateTempFolderTest : public ::testing::Test {
protected:
    // These tests need a real second account. Without one, SecondAccount fills why and the test is
    // skipped rather than failed.
    void SetUp() override {
        std::string why;
        auto account = zavro::test::SecondAccount(&why);
        if (!account) GTEST_SKIP() << why;
        m_account = *account;
        // The sandbox's folders as on a real system: everybody may enter them.
        ::chmod(fs::path(m_sandbox.root()).parent_path().c_str(), 0755);
        // The places folder is 0755 so that the other account can reach the folders handed to it
        // below.
        m_places = m_sandbox.scratch() + "/places";
        fs::create_directories(m_places);
        ::chmod(m_places.c_str(), 0755);
    }

    // A folder below the places: made by the other account when theirs, else by root with mode.
    std::string Place(const std::string& name, mode_t mode, bool theirs = false) {
        // chmod sets the exact mode whatever the umask is, and only then is ownership handed to
        // the other account when theirs is true.
        const std::string path = m_places + "/" + name;
        fs::create_directories(path);
        ::chmod(path.c_str(), mode);
        if (theirs) zavro::test::GiveTo(m_account, path);
        return path;
    }

    zavro::test::TestSandbox m_sandbox;
    zavro::test::Account m_account;
    std::string m_places;
};

TEST_F(PrivateTempFolderTest, MadeFreshBelowTheFirstPlaceNobodyElseControlsAndRemovedAfterwards) {
    const std::string safe = Place("safe", 0700);
    const std::string theirs = Place("theirs", 0755, true);
    const std::string open = Place("open", 0777);
    const std::string sandboxTmp = m_sandbox.root() + "/tmp";
    // The link is owned by the other account but points at root's 0700 safe folder.
    const std::string link = m_places + "/link-to-safe";
    fs::create_symlink(safe, link);
    zavro::test::GiveTo(m_account, link);
    struct Case {
        const char* name;
        std::optional<std::string> temp, tmpdir;
        std::string expectedBelow;
    } cases[] = {
        {"TEMP root's own", safe, std::nullopt, safe},
        {"TEMP the other account's: TMPDIR", theirs, safe, safe},
        {"TEMP open to every user: the system's", open, std::nullopt, sandboxTmp},
        {"TEMP relative: the system's", std::string("tmp"), std::nullopt, sandboxTmp},
        {"TEMP and TMPDIR not set (pkexec)", std::nullopt, std::nullopt, sandboxTmp},
        // The folder is named by where the link leads: changing the link later changes nothing.
        {"TEMP the other account's link to a safe folder", link, std::nullopt, safe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sandbox.SetEnv("TEMP", c.temp);
        m_sandbox.SetEnv("TMPDIR", c.tmpdir);
        std::string why;
        // Create points TEMP and TMPDIR at the new folder, and destroying it restores both to what
        // they were, unset included.
        auto folder = PrivateTempFolder::Create(&why);
        ASSERT_TRUE(folder) << why;
        const std::string path = folder->Path();
        // The folder sits directly under the chosen place. rfind from position 0 checks only that
        // its name begins with "zavro-setup.".
        EXPECT_EQ(fs::path(path).parent_path().string(), c.expectedBelow);
        EXPECT_EQ(fs::path(path).filename().string().rfind("zavro-setup.", 0), 0u) << path;
        struct stat st {};
        // lstat does not follow links, so a symlink at the path would fail S_ISDIR instead of
        // passing as its target.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(Env("TEMP"), path);
        EXPECT_EQ(Env("TMPDIR"), path);
        // Nothing was left in the places passed over.
        for (const std::string& passed : {theirs, open}) EXPECT_TRUE(fs::is_empty(passed)) << passed;

        // A subfolder with a file in it shows that destruction removes the whole tree, not just an
        // empty folder.
        fs::create_directories(path + "/Downloads");
        ASSERT_TRUE(zavro::test::WriteFile(path + "/Downloads/package", "bytes"));
        folder.reset();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(Env("TEMP"), c.temp);
        EXPECT_EQ(Env("TMPDIR"), c.tmpdir);
    }
}

// With TEMP open to all, TMPDIR unset and the sandbox's /tmp given to the other account, no place
// qualifies. why must name both reasons, TEMP stays unchanged, and neither place gets anything
// left in it.
TEST_F(PrivateTempFolderTest, NoneWhereEveryPlaceIsAnotherUsersOrOpenToAll) {
    m_sandbox.SetEnv("TEMP", Place("open", 0777));
    m_sandbox.SetEnv("TMPDIR", std::nullopt);
    // The system's temporary folder itself handed to the other account.
    zavro::test::GiveTo(m_account, m_sandbox.root() + "/tmp");
    std::string why;
    EXPECT_EQ(PrivateTempFolder::Create(&why), nullptr);
    EXPECT_NE(why.find("can be written by every user"), std::string::npos) << why;
    EXPECT_NE(why.find("belongs to user " + std::to_string(m_account.uid)), std::string::npos) << why;
    EXPECT_EQ(Env("TEMP"), m_places + "/open");
    EXPECT_TRUE(fs::is_empty(m_places + "/open"));
    EXPECT_TRUE(fs::is_empty(m_sandbox.root() + "/tmp"));
}

TEST_F(PrivateTempFolderTest, OnlyAPlainFileNobodyElseCanChangeIsPrivate) {
    const std::string safe = Place("safe", 0755);
    const std::string sticky = Place("sticky", 01777);
    const std::string theirs = Place("theirs", 0755, true);
    const std::string open = Place("open", 0777);
    for (const std::string& folder : {safe, sticky, theirs, open})
        ASSERT_TRUE(zavro::test::WriteFile(folder + "/package", "bytes"));
    ASSERT_TRUE(zavro::test::WriteFile(safe + "/single", "bytes"));
    zavro::test::GiveTo(m_account, theirs + "/package");
    ASSERT_TRUE(zavro::test::WriteFile(sticky + "/their-package", "bytes"));
    zavro::test::GiveTo(m_account, sticky + "/their-package");
    ASSERT_TRUE(zavro::test::WriteFile(safe + "/writable-by-all", "bytes"));
    ::chmod((safe + "/writable-by-all").c_str(), 0666);
    fs::create_symlink(safe + "/package", safe + "/link");
    // The hard link gives safe/package a second name in a folder anyone may write. So although the
    // file lies in root's own folder, it is refused for "further names".
    fs::create_hard_link(safe + "/package", open + "/second-name");
    ASSERT_EQ(::mkfifo((safe + "/fifo").c_str(), 0600), 0);
    fs::create_symlink(safe, m_places + "/folder-link");

    struct Case {
        const char* name;
        std::string path;
        bool isPrivate;
        const char* why;
    } cases[] = {
        {"root's file in root's folder", safe + "/single", true, ""},
        {"root's file in a sticky folder", sticky + "/package", true, ""},
        {"root's file with a second name elsewhere", safe + "/package", false, "further names"},
        {"the other account's file in a sticky folder", sticky + "/their-package", false, "belongs to user"},
        {"root's file in the other account's folder", theirs + "/package", false, "belongs to user"},
        {"root's file in a folder open to every user", open + "/package", false,
         "can be written by every user"},
        {"a file every user may write", safe + "/writable-by-all", false, "can be written by every user"},
        {"a link to root's file", safe + "/link", false, "reached through a link"},
        {"a folder on the way that is a link", m_places + "/folder-link/single", false,
         "reached through a link"},
        {"a FIFO", safe + "/fifo", false, "not a plain file"},
        {"a relative name", "package", false, "not an absolute path"},
        {"nothing at the name", safe + "/missing", false, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(IsPrivateFile(c.path, &why), c.isPrivate) << why;
        // The private cases expect an empty reason. find("") is 0 for any string, so for them any
        // text in why passes.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
