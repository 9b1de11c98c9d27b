// The product installer's log after a failure: its name, its encodings, the line picked, and
// never a log someone else could have put in its place.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "detection/InstallerLogScan.h"
#include "platform/Utf.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using zavro::test::WriteFile;

// Encodes text as UTF-16 after a byte order mark, splitting each code unit into low and high bytes
// in the chosen order. Example: A becomes FF FE 41 00 little-endian, or FE FF 00 41 big-endian.
std::string Utf16(const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : zavro::platform::Utf8ToUtf16(text)) {
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

class InstallerLogScanTest : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

// The first line containing the marker is found. A line starting with Error one or two lines
// before it is picked, otherwise the line three before. If there are too few lines, the call still
// succeeds with an empty line.
TEST_F(InstallerLogScanTest, TheLineThatExplainsTheFailure) {
    const struct {
        const char* log;
        bool found;
        const char* line;
    } cases[] = {
        {"a\nError 1722: bad\nReturn value 3.\n", true, "Error 1722: bad"},
        {"Error 1603: x\nnoise\nReturn value 3.\n", true, "Error 1603: x"},          // two before
        {"Error 1: far\nthird\nsecond\nfirst\nReturn value 3.\n", true, "third"},    // else three before
        {"only\nReturn value 3.\n", true, ""},                                       // fewer lines before
        {"Error 1\r\nnoise\r\nAction ended: Return value 3.\r\n", true, "Error 1"},  // CR LF, marker inside
        {"Error 1\nReturn value 1.\n", false, ""},
        {"Error A\nReturn value 3.\nError B\nReturn value 3.\n", true, "Error A"},  // the first marker
    };
    const std::string path = m_sandbox->scratch() + "/install.log";
    for (const auto& c : cases) {
        // Each log is checked as plain bytes, UTF-16 little-endian and UTF-16 big-endian, with the
        // same expected answer.
        for (int encoding = 0; encoding < 3; ++encoding) {
            SCOPED_TRACE(std::string(c.log) + " encoding " + std::to_string(encoding));
            ASSERT_TRUE(WriteFile(path, encoding == 0 ? std::string(c.log) : Utf16(c.log, encoding == 2)));
            // Starting from unchanged shows that a failed search leaves out untouched.
            std::string out = "unchanged";
            EXPECT_EQ(FindFailureLine(path, "Return value 3.", out), c.found);
            EXPECT_EQ(out, c.found ? c.line : "unchanged");
        }
    }
    std::string out = "unchanged";
    EXPECT_FALSE(FindFailureLine(m_sandbox->scratch() + "/missing.log", "Return value 3.", out));
    EXPECT_EQ(out, "unchanged");
}

TEST_F(InstallerLogScanTest, LogNameFollowsThePackageAndTheProduct) {
    const std::string temp = m_sandbox->root() + "/tmp/";
    const struct {
        const char* package;
        int32_t product;
        std::string log;
    } cases[] = {
        {"/tmp/d/ZAVRO.5.1.0.bin", 411, temp + "OstrelZAVROInstaller.log"},
        {"/tmp/d/ZAVRO.5.1.0.bin", 405, temp + "OstrelZAVROGildmarkInstaller.log"},
        {"/tmp/d/ZAVRO.4.1.0.bin", 411, temp + "CaldornZAVROInstaller.log"},
        {"/tmp/d/ZAVRO.4.1.0.bin", 405, temp + "CaldornZAVROInstaller.log"},
        {"/tmp/d.4/ZAVRO", 411, temp + "OstrelZAVROInstaller.log"},  // only the file name counts
        {"/tmp/d/4ZAVRO", 411, temp + "CaldornZAVROInstaller.log"},  // no full stop: the first character
        {"C:\\Temp\\setup.4.exe", 411, temp + "CaldornZAVROInstaller.log"},
    };
    // Only the file name part counts. The character after its first full stop decides, or its
    // first character when it has none. A 4 gives the same log name for both products; otherwise
    // product 405 gets a name of its own.
    for (const auto& c : cases) EXPECT_EQ(InstallerLogPath(c.package, c.product), c.log) << c.package;
}

// Root whose temporary folder every account can write logs in a folder of its own, which the setup
// program, running with the same TEMP, reads the log from.
TEST_F(InstallerLogScanTest, RootsLogLeavesATemporaryFolderOthersCanWrite) {
    const std::string temp = m_sandbox->root() + "/tmp";
    const std::string own = m_sandbox->root() + "/var/log/zavro";
    // While the sandbox tmp folder is not writable by others, it is where the installer logs go.
    EXPECT_EQ(InstallerLogFolder(), temp);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    // Once tmp has mode 01777, the path moves to a folder of root's own that this call creates.
    // Here the character after the first full stop is 4.
    EXPECT_EQ(InstallerLogPath("/var/tmp/ZAVROSetup-5.4.0", 411), own + "/CaldornZAVROInstaller.log");
    struct stat folder {};
    ASSERT_EQ(::lstat(own.c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, 0u);
    // The created folder must be a real directory owned by uid 0, with no group or other write
    // bit.
    EXPECT_EQ(folder.st_mode & (S_IWGRP | S_IWOTH), 0u);

    ASSERT_TRUE(WriteFile(own + "/OstrelZAVROInstaller.log", "MainEngineThread is returning 3010\n"));
    // The log in root's folder is the one read. Its last returning line gives 3010, whose low byte
    // is 194, the status passed in.
    EXPECT_EQ(FullInstallerExitCode(194, InstallerLogPath("/var/tmp/ZAVRO.5.1.0.bin", 411)), 3010u);
}

TEST_F(InstallerLogScanTest, ScanReadsTheLogOfThePackageWithTheLanguagesMarker) {
    ASSERT_TRUE(WriteFile(
        m_sandbox->root() + "/tmp/OstrelZAVROInstaller.log",
        Utf16("MSI (s) starting\r\nError 1920. Service failed to start.\r\nReturn value 3.\r\n", false)));
    std::string out;
    // Product 411 with a package version starting with 5 picks the log written above; product 405
    // looks for another name and finds none.
    EXPECT_TRUE(FindInstallerLogFailure("/var/tmp/ZAVRO.5.1.0.bin", 411, 1033, out));
    EXPECT_EQ(out, "Error 1920. Service failed to start.");
    out.clear();
    EXPECT_FALSE(FindInstallerLogFailure("/var/tmp/ZAVRO.5.1.0.bin", 405, 1033, out));  // another log name
}

TEST_F(InstallerLogScanTest, WholeExitCodeComesFromTheLogWhenItsLowByteMatches) {
    const std::string log = m_sandbox->scratch() + "/installer.log";
    const struct {
        const char* name;
        std::string text;  // empty: no log at all
        uint32_t status;   // as the system reported it
        uint32_t code;
    } cases[] = {
        {"restart", "MainEngineThread is returning 3010\n=== Logging stopped ===\n", 194, 3010},
        {"failure, UTF-16", Utf16("Return value 3.\r\nMainEngineThread is returning 1603\r\n", false), 67,
         1603},
        {"success", "MainEngineThread is returning 0\n", 0, 0},
        {"the last line counts", "MainEngineThread is returning 3010\nMainEngineThread is returning 0\n", 0,
         0},
        {"another run's log", "MainEngineThread is returning 3010\n", 67, 67},
        {"no such line", "Action ended: Install. Return value 1.\n", 194, 194},
        {"not a number", "MainEngineThread is returning 3010x\n", 194, 194},
        {"no log", "", 194, 194},
        {"ended by a signal", "MainEngineThread is returning 0\n", 137, 137},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first means the no-log case really has no file, whatever an earlier
        // case wrote.
        std::filesystem::remove(log);
        if (!c.text.empty()) {
            ASSERT_TRUE(WriteFile(log, c.text));
        }
        EXPECT_EQ(FullInstallerExitCode(c.status, log), c.code);
    }
}

// The product installer runs as root; its log is read back as root. Another account (a real
// second one) plants logs where a root process could be led to read one.
TEST_F(InstallerLogScanTest, ALogAnotherAccountCouldHavePutThereIsNotRead) {
    std::string why;
    const auto account = zavro::test::SecondAccount(&why);
    // Skipped when no second account is available; why says what is missing.
    if (!account) GTEST_SKIP() << why;
    namespace fs = std::filesystem;
    ::chmod(fs::path(m_sandbox->root()).parent_path().c_str(), 0755);
    const std::string kLog = "Error 1603. Planted.\nReturn value 3.\nMainEngineThread is returning 1603\n";
    const std::string shared = m_sandbox->scratch() + "/shared";  // like /tmp
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string own = m_sandbox->scratch() + "/own";  // root's alone
    fs::create_directories(own);
    ASSERT_TRUE(WriteFile(own + "/installer.log", kLog));

    // The other account writes a log into the shared sticky folder, a link there to root's own
    // log, and a folder of its own that root then writes a log into.
    ASSERT_TRUE(zavro::test::DoAs(*account, [&] { return WriteFile(shared + "/planted.log", kLog); }));
    ASSERT_TRUE(zavro::test::DoAs(*account, [&] {
        return ::symlink((own + "/installer.log").c_str(), (shared + "/link.log").c_str()) == 0;
    }));
    ASSERT_TRUE(
        zavro::test::DoAs(*account, [&] { return ::mkdir((shared + "/theirs").c_str(), 0755) == 0; }));
    ASSERT_TRUE(WriteFile(shared + "/theirs/installer.log", kLog));  // root's file, their folder

    const struct {
        const char* name;
        std::string log;
        bool read;
    } cases[] = {
        {"root's log in root's folder", own + "/installer.log", true},
        {"the other account's log in a shared folder", shared + "/planted.log", false},
        {"the other account's link to root's log", shared + "/link.log", false},
        {"root's log in the other account's folder", shared + "/theirs/installer.log", false},
    };
    // Only root's log in root's folder is read. A file owned by the other account, a link it made,
    // and a root file in its folder are all refused, leaving out and the status unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "unchanged";
        EXPECT_EQ(FindFailureLine(c.log, "Return value 3.", out), c.read);
        EXPECT_EQ(out, c.read ? "Error 1603. Planted." : "unchanged");
        // 1603 has low byte 67, so reading the log turns status 67 into 1603, while a refused log
        // keeps 67.
        EXPECT_EQ(FullInstallerExitCode(67, c.log), c.read ? 1603u : 67u);
    }
}

}  // namespace
