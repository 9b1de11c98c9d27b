// The command line the product installer is started with.

#include <gtest/gtest.h>

#include "install/ProgressStateMachine.h"
#include "platform/Process.h"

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

// The folder reaches the product installer whole: the -v argument, split by the installer with
// the Windows rules, gives back INSTALLDIR as it is, whatever the folder holds.
TEST(InstallerStartLineTest, TheFolderReachesTheInstallerWhole) {
    for (const std::string folder : {"/opt/Ostrel Software/ZAVRO", R"(/srv/a"b)", R"(/srv/ends\)",
                                     R"(/srv/a\"b\\)", "/srv/tab\there", R"(/srv/"quoted" \"twice\")"}) {
        SCOPED_TRACE(folder);
        const std::vector<std::string> arguments =
            CProgressStateMachine::InstallerArguments("/tmp/Downloads/ZAVROSetup", folder);
        ASSERT_EQ(arguments.size(), 3u);
        EXPECT_EQ(arguments[0], "/tmp/Downloads/ZAVROSetup");
        EXPECT_EQ(arguments[1], "-s");
        ASSERT_EQ(arguments[2].substr(0, 2), "-v");
        // The installer's split of its options: the text after a program name.
        std::vector<std::string> options = zavro::platform::SplitCommandLine(" " + arguments[2].substr(2));
        options.erase(options.begin());
        EXPECT_EQ(options, (std::vector<std::string>{"INSTALLDIR=" + folder, "/qn", "/norestart"}));
        // The logged command line, split as a whole, gives the same -v argument.
        const auto logged = zavro::platform::SplitCommandLine(
            CProgressStateMachine::InstallerCommandLine("/tmp/Downloads/ZAVROSetup", folder));
        EXPECT_EQ(logged, (std::vector<std::string>{"ZAVROSetup", "-s", arguments[2]}));
    }
}

}  // namespace
