// The real zavro-setup without administrator rights, installing unattended: it starts its elevated
// copy (recorded through ZAVRO_ELEVATE) with its settings intact and the proxy password on the copy's
// standard input only, and passes the copy's exit status on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = "Pa55 word /I /tmp/evil";

class ElevatedCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ZAVRO_SERVICE_BUS"})
            m_sandbox.SetEnv(name, std::nullopt);
        // Not elevated, so the installation goes to an elevated copy; the copy only records.
        m_sandbox.SetEnv("ZAVRO_EUID", "1000");
        const auto file = [this](const char* name) { return "'" + m_folder.Child(name) + "'"; };
        ASSERT_TRUE(WriteFile(m_folder.Child("record.sh"),
                              "printf '%s\\0' \"$@\" > " + file("arguments") + "\ncat > " + file("input") +
                                  "\ncat /proc/[0-9]*/cmdline > " + file("command-lines") +
                                  " 2>/dev/null\nexit 67\n"));
        m_sandbox.SetEnv("ZAVRO_ELEVATE", "sh " + file("record.sh"));
    }

    std::vector<std::string> Arguments() const {
        std::vector<std::string> words;
        std::istringstream text(ReadFile(m_folder.Child("arguments")));
        for (std::string word; std::getline(text, word, '\0');) words.push_back(word);
        return words;
    }

    TestSandbox m_sandbox;
    TempFolder m_folder;
};

TEST_F(ElevatedCopyTest, PasswordReachesTheCopyOnlyOnItsInputWhicheverWayItCame) {
    const std::string installDir = m_sandbox.root() + "/opt/my apps/zavro";
    const std::vector<std::string> common = {"/Q",  "/PROXYSERVER", "proxy.lan", "/PROXYUSER",
                                             "ann", "/I",           installDir};
    struct Case {
        const char* name;
        std::vector<std::string> passwordOptions;
        std::string input;
        bool onCallersCommandLine;
    };
    const Case cases[] = {
        {"on the caller's standard input", {"/PROXYPASSWORD", "-"}, std::string(kPassword) + "\n", false},
        {"on the caller's command line", {"/PROXYPASSWORD", kPassword}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {BuildProgram("zavro-setup")};
        argv.insert(argv.end(), common.begin(), common.end());
        argv.insert(argv.end(), c.passwordOptions.begin(), c.passwordOptions.end());
        const ProgramOutput run = RunProgramSeparately(argv, c.input);
        EXPECT_EQ(run.exitCode, 67) << "the copy's exit status passed on\n" << run.out << run.err;

        const std::vector<std::string> received = Arguments();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front(), std::filesystem::canonical(BuildProgram("zavro-setup")).string());
        // Each option followed by its value, as one argument.
        std::string joined;
        for (const std::string& word : received) joined += word + "\n";
        for (const std::string& pair :
             {"/Q\n/I\n" + installDir + "\n", std::string("/PROXYSERVER\nproxy.lan\n"),
              std::string("/PROXYUSER\nann\n"), std::string("/PROXYPASSWORD\n-\n")})
            EXPECT_THAT(joined, HasSubstr(pair));
        for (const std::string& word : received) EXPECT_THAT(word, Not(HasSubstr("Pa55")));
        EXPECT_EQ(ReadFile(m_folder.Child("input")), std::string(kPassword) + "\n");
        const std::string commandLines = ReadFile(m_folder.Child("command-lines"));
        EXPECT_THAT(commandLines, HasSubstr("proxy.lan"));
        if (!c.onCallersCommandLine) {
            EXPECT_THAT(commandLines, Not(HasSubstr("Pa55")));
        }
    }
}

// An ordinary user's sandbox is no place for a root process: the copy is not started at all.
TEST_F(ElevatedCopyTest, AnOrdinaryUsersSandboxIsNotHandedToTheElevatedCopy) {
    std::string why;
    auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    // Where the account can reach it, as its own folders are.
    TempFolder folder("zavro-user-sandbox", "/tmp");
    ::chmod(folder.path().c_str(), 0755);
    const std::string theirs = folder.Child("sandbox");
    std::filesystem::create_directories(theirs);
    GiveTo(*account, theirs);
    m_sandbox.SetEnv("ZAVRO_ROOT", theirs);
    m_sandbox.SetEnv("ZAVRO_EUID", std::nullopt);
    m_sandbox.SetEnv("ZAVRO_ELEVATE", std::nullopt);  // pkexec, were it ever started
    const ProgramOutput run = RunAs(*account, {BuildProgram("zavro-setup"), "/Q"});
    EXPECT_EQ(run.exitCode, 1603 % 256) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("the elevated copy could not be started. The sandbox folder " + theirs +
                                   " cannot be used with administrator rights"));
}

}  // namespace
