// Processes started from a command line: the splitting rules, the exit code while running and
// after, the working folder, what the child inherits, and the errors of a failed start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ErrorCodes.h"
#include "platform/Process.h"
#include "support/TempFolder.h"

namespace {

using namespace zavro::platform;
using zavro::test::ReadFile;
using zavro::test::TempFolder;
using zavro::test::WriteFile;

// Blanks and tabs separate arguments and quotes group them. Before a quote, 2n backslashes give n
// and the quote still acts, while 2n+1 give n and a literal quote. Backslashes before anything
// else stay, and the first word takes no escapes.
TEST(SplitCommandLineTest, WindowsRules) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog \"\"", {"prog", ""}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},     // 3 backslashes: one, then a literal quote
        {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},  // 2 backslashes: one, and the quote groups
        {R"(prog a\b\\c)", {"prog", R"(a\b\\c)"}},   // backslashes without a quote stay
        {R"(prog "a""b")", {"prog", R"(a"b)"}},      // doubled quote inside quotes
        {R"(prog "a b\")", {"prog", R"(a b")"}},     // escaped quote never closes
        {R"("C:\Program Files\x.exe" /S)",
         {R"(C:\Program Files\x.exe)", "/S"}},  // the program knows no escapes
        {R"(C:\dir\ /q)", {R"(C:\dir\)", "/q"}},
        {"prog /PROXYPASSWORD a b", {"prog", "/PROXYPASSWORD", "a", "b"}},
        {"prog trailing  ", {"prog", "trailing"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
    }
}

TEST(ProcessTest, ExitCodeIsStillActiveWhileRunningThenTheProgramsCode) {
    uint32_t error = 1;
    // error starts at 1, so ERROR_SUCCESS afterwards shows that Start set it.
    auto process = Process::Start("/bin/sh -c \"sleep 0.3; exit 7\"", "", &error);
    ASSERT_TRUE(process) << error;
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_GT(process->id(), 0);
    // Before the child exits, ExitCode reports STILL_ACTIVE, and Wait(0) returns false at once
    // instead of blocking.
    EXPECT_EQ(process->ExitCode(), STILL_ACTIVE);
    EXPECT_FALSE(process->Wait(0));
    EXPECT_TRUE(process->Wait(10000));
    EXPECT_EQ(process->ExitCode(), 7u);
    EXPECT_EQ(process->ExitCode(), 7u);  // asked again after the child was reaped

    auto killed = Process::Start("/bin/sh -c \"kill -9 $$\"", "", &error);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(killed->Wait(10000));
    // A child ended by a signal reports 128 plus the signal number: SIGKILL, 9, gives 137.
    EXPECT_EQ(killed->ExitCode(), 128u + 9u);
}

TEST(ProcessTest, RunsInTheWorkingFolderWithoutOurDescriptors) {
    TempFolder folder;
    const std::string out = folder.Child("out.txt");
    // A descriptor of ours without close-on-exec must not reach the child.
    const int leaked = ::open(folder.Child("mine").c_str(), O_CREAT | O_WRONLY, 0600);
    // The number is at least 3, past stdin, stdout and stderr, so the check below tests a
    // descriptor the child could only have inherited.
    ASSERT_GE(leaked, 3);
    // The shell writes its working folder and appends "leaked" if the descriptor is open in it.
    // Expecting the folder line alone checks both at once.
    const std::string line = "/bin/sh -c \"pwd > '" + out + "'; if [ -e /proc/self/fd/" +
                             std::to_string(leaked) + " ]; then echo leaked >> '" + out + "'; fi\"";
    uint32_t error = 0;
    auto process = Process::Start(line, folder.path(), &error);
    ::close(leaked);
    ASSERT_TRUE(process) << error;
    ASSERT_TRUE(process->Wait(10000));
    // Compared against the canonical path of the folder, since pwd may print the folder with its
    // links resolved.
    EXPECT_EQ(ReadFile(out), std::filesystem::canonical(folder.path()).string() + "\n");
}

TEST(ProcessTest, UnquotedProgramPathWithBlanksIsResolved) {
    TempFolder folder;
    // The folder name holds a blank, so the unquoted command line splits inside the path.
    // arguments() must still show the whole path as the first element.
    const std::string dir = folder.Child("Ostrel Software/ZAVRO");
    std::filesystem::create_directories(dir);
    const std::string program = dir + "/setup";
    const std::string out = folder.Child("args.txt");
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\n"));
    ::chmod(program.c_str(), 0755);
    uint32_t error = 0;
    auto process = Process::Start(program + " /Finish /u", "", &error);
    ASSERT_TRUE(process) << error;
    EXPECT_EQ(process->arguments(), (std::vector<std::string>{program, "/Finish", "/u"}));
    ASSERT_TRUE(process->Wait(10000));
    EXPECT_EQ(process->ExitCode(), 0u);
    EXPECT_EQ(ReadFile(out), "/Finish|/u|");
}

TEST(ProcessTest, ApplicationPathStartsTheCommandLineAsWritten) {
    TempFolder folder;
    const std::string dir = folder.Child("Downloads");
    std::filesystem::create_directories(dir);
    const std::string program = dir + "/ZAVROSetup";
    const std::string out = folder.Child("args.txt");
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + out + "'\n"));
    ::chmod(program.c_str(), 0755);
    uint32_t error = 0;
    // The first word is only the name the program sees; it is neither searched nor run.
    auto process = Process::StartApplication(
        program, "ZAVROSetup -s -v\"INSTALLDIR=\\\"/opt/Ostrel Software/ZAVRO\\\" /qn /norestart\"", "",
        &error);
    ASSERT_TRUE(process) << error;
    ASSERT_TRUE(process->Wait(10000));
    EXPECT_EQ(process->ExitCode(), 0u);
    EXPECT_EQ(ReadFile(out), program + "|-s|-vINSTALLDIR=\"/opt/Ostrel Software/ZAVRO\" /qn /norestart|");

    // A program file that does not exist fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(Process::StartApplication(folder.Child("missing"), "missing -s", "", &error));
    EXPECT_EQ(error, zavro::platform::ERROR_FILE_NOT_FOUND);
}

TEST(ProcessTest, FailedStartsGiveTheSystemError) {
    TempFolder folder;
    uint32_t error = 0;
    // A missing path, a bare name found nowhere and an empty line give ERROR_FILE_NOT_FOUND. A
    // missing working folder gives ERROR_DIRECTORY, and a file without execute permission gives
    // ERROR_ACCESS_DENIED.
    EXPECT_FALSE(Process::Start(folder.Child("missing") + " /x", "", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Process::Start("zavro-no-such-program-anywhere", "", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Process::Start("", "", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Process::Start("/bin/true", folder.Child("no-folder"), &error));
    EXPECT_EQ(error, ERROR_DIRECTORY);
    const std::string notExecutable = folder.Child("data.txt");
    ASSERT_TRUE(WriteFile(notExecutable, "x"));
    EXPECT_FALSE(Process::Start(notExecutable, "", &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(ProcessTest, PathSearchForBareNames) {
    uint32_t error = 0;
    // "sh" has no slash, so Start has to find it through the PATH search before running it.
    auto process = Process::Start("sh -c \"exit 3\"", "", &error);
    ASSERT_TRUE(process) << error;
    ASSERT_TRUE(process->Wait(10000));
    EXPECT_EQ(process->ExitCode(), 3u);
}

}  // namespace
