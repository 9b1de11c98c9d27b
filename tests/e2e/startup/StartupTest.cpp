// The real zavro-setup program started in a fresh sandbox: its log, the help text, a second instance.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "InstanceLock.h"
#include "Utf.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zavro-startup-test-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("ZAVRO_ROOT", m_root.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("LANG", "fr_FR.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    void TearDown() override {
        unsetenv("ZAVRO_ROOT");
        std::filesystem::remove_all(m_root);
    }

    // Runs zavro-setup with the arguments; returns its exit code and keeps its standard output.
    int RunSetup(const std::string& arguments) {
        const char* buildDir = getenv("ZAVRO_BUILD_DIR");
        const std::string command = std::string(buildDir ? buildDir : "build") + "/bin/zavro-setup " + arguments;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        m_output.clear();
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) m_output.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string LogText() const {
        std::ifstream in(m_root + "/home/.local/share/Ostrel Software/AntiMalware/Logs/InstallZAVRO.csv",
                         std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return "<no BOM>";
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return zavro::platform::Utf16ToUtf8(text);
    }

    std::string m_root;
    std::string m_output;
};

TEST_F(StartupTest, HelpIsPrintedWithoutADisplayAndTheLogTellsTheStartUp) {
    ASSERT_EQ(RunSetup("/H"), 0);
    EXPECT_EQ(m_output.rfind("This program supports the following command-line parameters:", 0), 0u) << m_output;
    EXPECT_NE(m_output.find("/proxyserver <address>"), std::string::npos);

    const std::string log = LogText();
    const char* expected[] = {
        "Type\tPID\tTID\tDateTime(local)\tTickCount(local)\tSystem\tContext\tMessage\r\n",
        "\tInstallZAVRO\tCClientLoggerInit::CClientLoggerInit:\tLogging dir <",
        "\tInstallZAVRO\tCInstallZAVROApp::InitInstance:\t Installer file version is ",
        ". Installer product version is ",
        "VER \t",
        "\tCInstallZAVROApp::InitInstance:\tThread Locale was: 1036\r\n",
        "\tCInstallZAVROApp::InitInstance:\tThread UI language is now: 1033\r\n",
        "\tCClientLoggerInit::~CClientLoggerInit:\tLast log line==============================================================\r\n",
    };
    size_t position = 0;
    for (const char* piece : expected) {
        const size_t found = log.find(piece, position);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
        position = found;
    }
}

TEST_F(StartupTest, SupportedUserLanguageIsKept) {
    setenv("LANG", "de_DE.UTF-8", 1);
    ASSERT_EQ(RunSetup("/H"), 0);
    EXPECT_NE(LogText().find("Thread UI language is now: 1031"), std::string::npos);
}

TEST_F(StartupTest, SecondInstanceEndsSilentlyWhileTheFirstRuns) {
    // The running installer's guard, held the way the first instance holds it.
    uint32_t error = 0;
    auto first = zavro::platform::InstanceLock::Acquire("Local\\{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}", &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(RunSetup("/H"), 0);
    EXPECT_EQ(m_output, "");  // no help: it ended before reading its command line

    // Another session (its own runtime folder) is not blocked.
    setenv("ZAVRO_ROOT", (m_root + "/other-session").c_str(), 1);
    EXPECT_EQ(RunSetup("/H"), 0);
    EXPECT_NE(m_output.find("This program supports"), std::string::npos);
}

}  // namespace
