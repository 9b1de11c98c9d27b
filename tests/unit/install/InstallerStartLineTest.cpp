// The command line the product installer is started with.

#include <gtest/gtest.h>

#include "install/ProgressStateMachine.h"

namespace {

TEST(InstallerStartLineTest, FileNameThenTheInstallerOptionsWithTheFolder) {
    const struct {
        const char* installer;
        const char* folder;
        const char* commandLine;
    } cases[] = {
        {"/tmp/Downloads/ZAVROSetup", "/opt/Ostrel Software/ZAVRO",
         R"(ZAVROSetup -s -v"INSTALLDIR=\"/opt/Ostrel Software/ZAVRO\" /qn /norestart")"},
        // One trailing separator goes; the folder is otherwise written as it is.
        {"/tmp/Downloads/ZAVROSetup", "/opt/zavro/",
         R"(ZAVROSetup -s -v"INSTALLDIR=\"/opt/zavro\" /qn /norestart")"},
        {"/tmp/Downloads/ZAVROSetup", "/opt/zavro//",
         R"(ZAVROSetup -s -v"INSTALLDIR=\"/opt/zavro/\" /qn /norestart")"},
        {"ZAVROSetup", "/srv", R"(ZAVROSetup -s -v"INSTALLDIR=\"/srv\" /qn /norestart")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgressStateMachine::InstallerCommandLine(c.installer, c.folder), c.commandLine)
            << c.folder;
}

}  // namespace
