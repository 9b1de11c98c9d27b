// The documents folder as the desktop's user-dirs.dirs names it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/DocumentsFolder.h"
#include "support/TestSandbox.h"

namespace zavro::platform {
namespace {

TEST(DocumentsFolderTest, ReadsTheDesktopsLine) {
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/ann/Documents"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/ann/Dokumente"},
        {"  XDG_DOCUMENTS_DIR=\"/srv/docs/\"  \r\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a/../Papers\"\n", "/home/ann/Papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},  // the home itself: no documents folder
        {"XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/One\"\nXDG_DOCUMENTS_DIR=\"$HOME/Two\"\n", "/home/ann/Two"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentsFolderFromUserDirs(c.text, "/home/ann"), c.folder) << c.text;
}

// The whole lookup in a sandbox: the user's file names the folder; a missing folder, or a FIFO
// where the file should be, falls back without waiting.
TEST(DocumentsFolderTest, FollowsTheUsersFileAndNeverWaitsOnIt) {
    test::TestSandbox sandbox;
    const std::string home = sandbox.root() + "/home";
    const std::string userDirs = home + "/.config/user-dirs.dirs";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/Dokumente");
    std::ofstream(userDirs) << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(UserDocumentsFolder(), home + "/Dokumente");

    std::filesystem::remove(userDirs);
    EXPECT_EQ(UserDocumentsFolder(), home);  // no file and no ~/Documents: the home itself
    std::filesystem::create_directories(home + "/Documents");
    ASSERT_EQ(::mkfifo(userDirs.c_str(), 0600), 0);
    EXPECT_EQ(UserDocumentsFolder(), home + "/Documents");
}

}  // namespace
}  // namespace zavro::platform
