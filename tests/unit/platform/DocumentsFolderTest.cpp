// The documents folder as the desktop's user-dirs.dirs names it.

#include <gtest/gtest.h>

#include "platform/DocumentsFolder.h"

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

}  // namespace
}  // namespace zavro::platform
