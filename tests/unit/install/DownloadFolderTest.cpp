// The download folder, making sure it exists, and that nobody else can change what lands in it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "install/DownloadFolder.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

// The folder is TEMP plus "/Downloads", with TEMP's case kept. With TEMP and TMPDIR unset it falls
// back to the sandbox's tmp. A TEMP expansion over 260 characters is dropped, which leaves just
// "/Downloads".
TEST(DownloadFolder, IsDownloadsInTheTemporaryFolder) {
    zavro::test::TestSandbox sandbox;
    struct Case {
        const char* name;
        std::optional<std::string> temp;
        std::string expected;
    };
    const std::string longTemp = "/" + std::string(300, 'x');
    const Case cases[] = {
        {"TEMP keeps its case", sandbox.scratch() + "/Temp", sandbox.scratch() + "/Temp/Downloads"},
        {"TEMP not set: the platform's temporary folder", std::nullopt, sandbox.root() + "/tmp/Downloads"},
        {"expansion longer than 260 characters", longTemp, "/Downloads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.SetEnv("TEMP", c.temp);
        // TMPDIR is cleared so the unset-TEMP case does not pick up the host's own setting.
        sandbox.SetEnv("TMPDIR", std::nullopt);
        EXPECT_EQ(GetDownloadFolder(), c.expected);
    }
}

TEST(DownloadFolder, EnsureDirectoryCreatesParentsAndRefusesAFile) {
    zavro::test::TestSandbox sandbox;
    const std::string base = sandbox.scratch() + "/a";
    // A trailing slash is accepted, and the missing parents a and b are created along the way.
    EXPECT_TRUE(EnsureDirectory(base + "/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/b/c"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(EnsureDirectory(base + "/b/c"));  // already there

    std::filesystem::remove_all(base + "/b/c");
    // A plain file now sits where the folder should be: the call fails with ERROR_FILE_EXISTS, and
    // a path below that file fails too.
    std::ofstream(base + "/b/c") << "a file";
    EXPECT_FALSE(EnsureDirectory(base + "/b/c"));
    EXPECT_EQ(zavro::platform::GetLastError(), zavro::platform::ERROR_FILE_EXISTS);
    EXPECT_FALSE(EnsureDirectory(base + "/b/c/d"));
}

// Another account (a real second one) prepares the places a root process could be led to download into.
TEST(DownloadFolder, OnlyAFolderOfItsOwnThatNobodyElseCanChangeIsUsed) {
    std::string why;
    // SecondAccount explains in why when no second account is available, and the test is skipped
    // with that text.
    const auto account = zavro::test::SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    zavro::test::TestSandbox sandbox;
    namespace fs = std::filesystem;
    ::chmod(fs::path(sandbox.root()).parent_path().c_str(), 0755);
    const std::string shared = sandbox.scratch() + "/shared";  // like /tmp: everybody may make things there
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const auto asAccount = [&](const std::function<bool()>& step) {
        return zavro::test::DoAs(*account, step);
    };

    // The chmod after mkdir sets 0777 regardless of the other account's umask.
    ASSERT_TRUE(asAccount([&] {
        return ::mkdir((shared + "/theirs").c_str(), 0777) == 0 &&
               ::chmod((shared + "/theirs").c_str(), 0777) == 0;
    }));
    // The other account plants a link to root's scratch folder.
    ASSERT_TRUE(
        asAccount([&] { return ::symlink(sandbox.scratch().c_str(), (shared + "/link").c_str()) == 0; }));
    // A folder owned by the other account, with a root-owned 0700 Downloads made inside it
    // afterwards.
    ASSERT_TRUE(asAccount([&] { return ::mkdir((shared + "/their-parent").c_str(), 0755) == 0; }));
    fs::create_directories(shared + "/their-parent/Downloads");
    ::chmod((shared + "/their-parent/Downloads").c_str(), 0700);
    // A folder of root's own, left open to everybody.
    fs::create_directories(shared + "/open");
    ::chmod((shared + "/open").c_str(), 0777);
    ASSERT_TRUE(zavro::test::WriteFile(shared + "/file", "not a folder"));

    // why is a substring of the expected reason; an empty one matches any reason, including the
    // empty reason of a folder that is used.
    struct Case {
        const char* name;
        std::string folder;
        bool used;
        const char* why;
    } cases[] = {
        {"missing: made for this user alone", shared + "/new/Downloads", true, ""},
        {"root's own, open to everybody: closed first", shared + "/open", true, ""},
        {"made first by the other account", shared + "/theirs", false, "belongs to another user"},
        {"the other account's link to root's folder", shared + "/link", false, "is a link"},
        {"root's, in the other account's folder", shared + "/their-parent/Downloads", false,
         "belongs to user"},
        {"a file", shared + "/file", false, "is a link or not a folder"},
        {"a relative path", "Downloads", false, "not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(PrepareDownloadFolder(c.folder, reason), c.used) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        struct stat st {};
        // A folder that is used ends up 0700 and owned by the effective user, so the open folder
        // has been closed and the missing one created that way.
        if (c.used) {
            ASSERT_EQ(::lstat(c.folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
    }
    // The other account's folder was left as it was.
    struct stat st {};
    // A refused folder was not taken over: it still belongs to the other account with its 0777
    // mode.
    ASSERT_EQ(::lstat((shared + "/theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, account->uid);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}

}  // namespace
