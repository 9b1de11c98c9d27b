// dpkg's status file read as untrusted text: which packages count as installed, and files that are
// huge, malformed or not files at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/DebianPackages.h"
#include "support/TestSandbox.h"

using namespace zavro::platform;

namespace {

using Names = std::set<std::string>;

// The string holds zero bytes, so it is built with an explicit length; sizeof - 1 drops the
// literal's terminator.
const std::string kJunk = [] {
    const char bytes[] = "\0\xff\xfe:::\n\n\n:\n \n\0Package\0: ab\nStatus\0: install ok installed\n";
    return std::string(bytes, sizeof bytes - 1);
}();

TEST(DpkgStatusTextTest, OnlyPackagesWhoseFilesAreInstalledCount) {
    const struct {
        const char* what;
        std::string text;
        Names installed;
    } cases[] = {
        {"installed, removed with its configuration left, and a plain one",
         "Package: clamav-daemon\nStatus: install ok installed\nVersion: 1.0.5\n\n"
         "Package: eea\nStatus: deinstall ok config-files\n\n"
         "Package: coreutils\nStatus: install ok installed\n",
         {"clamav-daemon", "coreutils"}},
        {"continuation lines never start a field",
         "Package: tiny\nStatus: deinstall ok config-files\nDescription: a package\n"
         " Package: mdatp\n Status: install ok installed\n\tPackage: kesl\n .\n\n"
         "Package: other\nConffiles:\n /etc/x 0123\nStatus: install ok installed\n",
         {"other"}},
        {"states with the files on the machine",
         "Package: held\nStatus: hold ok installed\n\n"
         "Package: pending\nStatus: install ok triggers-pending\n\n"
         "Package: awaited\nStatus: install ok triggers-awaited\n\n"
         "Package: unpacked\nStatus: install ok unpacked\n\n"
         "Package: halfconf\nStatus: install ok half-configured\n\n"
         "Package: halfinst\nStatus: install reinstreq half-installed\n\n"
         "Package: gone\nStatus: purge ok not-installed\n",
         {"held", "pending", "awaited"}},
        {"field names without regard to case, blanks and CR LF around values",
         "package:   mdatp  \r\nSTATUS:\tinstall  ok   installed\r\n\r\nPackage-Type: udeb\nStatus: install "
         "ok "
         "installed\n",
         {"mdatp"}},
        {"a blank-only line separates stanzas; the last needs no line break",
         "Package: first\nStatus: install ok installed\n \t \nPackage: second\nStatus: install ok installed",
         {"first", "second"}},
        {"stanzas that are not sound count for nothing",
         "Package: twice\nPackage: kesl\nStatus: install ok installed\n\n"
         "Package: nostatus\n\n"
         "Status: install ok installed\n\n"
         "Package: Not A Name\nStatus: install ok installed\n\n"
         "Package: broken\nthis line has no colon\nStatus: install ok installed\n\n"
         "Package: two-statuses\nStatus: install ok installed\nStatus: deinstall ok config-files\n\n"
         "Package: words\nStatus: installed\n\n"
         "Package: x\nStatus: install ok installed\n\n"
         "Package: ok-after\nStatus: install ok installed\n",
         {"ok-after"}},
        {"text that is no status file at all", kJunk, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstalledPackagesInStatus(c.text), c.installed) << c.what;
    }
}

class DpkgStatusFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        std::filesystem::create_directories(m_sandbox->root() + "/var/lib/dpkg");
        m_path = m_sandbox->root() + "/var/lib/dpkg/status";
    }
    void TearDown() override { m_sandbox.reset(); }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::string m_path;
};

TEST_F(DpkgStatusFileTest, TheSandboxsDatabaseIsRead) {
    // The status file path resolves inside the sandbox root.
    EXPECT_EQ(DpkgStatusPath(), m_path);
    // A missing status file gives an empty set, not an error.
    EXPECT_EQ(InstalledDebianPackages(), Names{});  // no file: nothing installed
    std::ofstream(m_path) << "Package: mdatp\nStatus: install ok installed\n";
    EXPECT_EQ(InstalledDebianPackages(), Names{"mdatp"});
}

TEST_F(DpkgStatusFileTest, OverlongLinesAndHugeFilesAreCutNotLoaded) {
    {
        std::ofstream status(m_path, std::ios::binary);
        // A description line of 8 MiB, then a stanza after it, then a megabyte of junk without a
        // single line break.
        status << "Package: big\nStatus: install ok installed\nDescription: "
               << std::string(8 * 1024 * 1024, 'x') << "\n\nPackage: mdatp\nStatus: install ok installed\n\n"
               << std::string(1024 * 1024, '\x01');
    }
    // The 8 MiB line is cut, yet both stanzas still count, and the trailing megabyte without a
    // line break adds nothing.
    EXPECT_EQ(InstalledDebianPackages(), (Names{"big", "mdatp"}));

    // Far larger than anything dpkg writes (sparse, so it costs no disk): read up to the limit only.
    std::filesystem::resize_file(m_path, 2 * kDpkgStatusBytes);
    EXPECT_EQ(InstalledDebianPackages(), (Names{"big", "mdatp"}));
}

TEST_F(DpkgStatusFileTest, SomethingOtherThanAFileInItsPlaceIsNotRead) {
    // A FIFO nobody writes to would block a reader for ever.
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    // A FIFO and a directory at the status path each give an empty set instead of being read.
    EXPECT_EQ(InstalledDebianPackages(), Names{});
    std::filesystem::remove(m_path);
    std::filesystem::create_directory(m_path);
    EXPECT_EQ(InstalledDebianPackages(), Names{});
}

}  // namespace
