// Firewall-definition archives unpacked into their folder: every entry, the first bad entry
// stops the work, a volume of a set is refused, and no entry lands outside the folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/RarWriter.h"
#include "support/TempFolder.h"
#include "update/FirewallArchive.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;
using update::EntryPathInsideFolder;
using update::ExtractFirewallArchive;
using update::LinkTargetInsideFolder;
using Kind = RarEntry::Kind;

// The files below a folder as "relative/path=content", links as "name->target", sorted.
std::vector<std::string> Contents(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error-code overload, a missing folder sets ec and the loop starts at the end
    // iterator, giving an empty listing.
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = it->path().lexically_relative(folder).string();
        // Links are tested first so they are listed by their target and not followed. Folders
        // themselves are left out and show only through the files in them.
        if (it->is_symlink()) {
            found.push_back(relative + "->" + fs::read_symlink(it->path()).string());
        } else if (it->is_regular_file()) {
            found.push_back(relative + "=" + ReadFile(it->path().string()));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

class FirewallArchiveTest : public ::testing::Test {
protected:
    // Every call overwrites the same update.rar in scratch.
    std::string Archive(const std::vector<RarEntry>& entries, const RarOptions& options = {}) {
        const std::string path = m_scratch.path() + "/update.rar";
        EXPECT_TRUE(WriteRarArchive(path, entries, options));
        return path;
    }
    // The folder sits two levels below scratch, so anything written into root or scratch by an
    // escaping entry can be seen.
    std::string Folder() const { return m_scratch.path() + "/root/firewall"; }

    TempFolder m_scratch{"zavro-firewall"};
};

TEST_F(FirewallArchiveTest, ExtractsEveryEntryIntoTheFolder) {
    // Backslash and slash names both become subfolders. The entries also include an explicit
    // folder entry, a file larger than 65536 bytes, an empty file, and a symlink to a file in the
    // folder.
    const std::string path = Archive({{"rules.fw", "allow 80"},
                                      {"zones", "", Kind::Folder},
                                      {"zones\\lan.zone", "10.0.0.0/8"},
                                      {"zones/wan.zone", std::string(70000, 'w')},
                                      {"empty.fw", ""},
                                      {"current", "rules.fw", Kind::Symlink}});
    ASSERT_EQ(ExtractFirewallArchive(path, Folder()), 0);
    EXPECT_THAT(Contents(Folder()), ::testing::ElementsAre("current->rules.fw", "empty.fw=",
                                                           "rules.fw=allow 80", "zones/lan.zone=10.0.0.0/8",
                                                           "zones/wan.zone=" + std::string(70000, 'w')));
    // An update replaces what an earlier one wrote.
    ASSERT_EQ(ExtractFirewallArchive(Archive({{"rules.fw", "deny all"}}), Folder()), 0);
    // A second archive overwrites the rules.fw written by the first.
    EXPECT_EQ(ReadFile(Folder() + "/rules.fw"), "deny all");
}

TEST_F(FirewallArchiveTest, WindowsNamesUseBackslashes) {
    RarOptions windows;
    // With the archive marked as written on Windows, the backslash in the name still becomes a
    // subfolder.
    windows.windowsHost = true;
    ASSERT_EQ(ExtractFirewallArchive(Archive({{"zones\\lan.zone", "lan"}}, windows), Folder()), 0);
    EXPECT_THAT(Contents(Folder()), ::testing::ElementsAre("zones/lan.zone=lan"));
}

TEST_F(FirewallArchiveTest, FailsAtTheFirstBadEntryAndKeepsWhatCameBefore) {
    struct Case {
        const char* what;
        std::string archive;
        std::vector<std::string> left;
    };
    RarOptions volume;
    volume.firstVolume = true;
    // whole is cut 2600 bytes before its end, inside the 5000-byte second entry, so a.fw is
    // complete and b.fw is not.
    const std::string whole = BuildRarArchive({{"a.fw", "first"}, {"b.fw", std::string(5000, 'b')}});
    const std::vector<Case> cases = {
        {"damaged second entry",
         BuildRarArchive({{"a.fw", "first"}, {"b.fw", "second", Kind::File, true}, {"c.fw", "third"}}),
         {"a.fw=first"}},
        {"truncated inside the second entry", whole.substr(0, whole.size() - 2600), {"a.fw=first"}},
        {"first volume of a set", BuildRarArchive({{"a.fw", "first"}, {"b.fw", "second"}}, volume), {}},
        {"not an archive", "PK\x03\x04 not a rar archive", {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder first makes the expected list exactly what this one archive left.
        // Bad volume, junk and empty input leave nothing.
        fs::remove_all(Folder());
        const std::string path = m_scratch.path() + "/bad.rar";
        ASSERT_TRUE(WriteFile(path, c.archive));
        // -1 is the failure answer in every case.
        EXPECT_EQ(ExtractFirewallArchive(path, Folder()), -1);
        EXPECT_EQ(Contents(Folder()), c.left);
    }
}

TEST_F(FirewallArchiveTest, NoEntryLandsOutsideTheFolder) {
    // Parent steps with either separator, absolute paths in both forms, a drive letter, and links
    // pointing above the folder or to an absolute path.
    const std::vector<RarEntry> escapes = {
        {"../escaped", "x"},
        {"..\\escaped", "x"},
        {"sub/../../escaped", "x"},
        {"/tmp/escaped", "x"},
        {"\\escaped", "x"},
        {"C:\\escaped", "x"},
        {"link", "../escaped", Kind::Symlink},
        {"link", "/etc", Kind::Symlink},
        {"sub/link", "../../escaped", Kind::Symlink},
    };
    for (const RarEntry& escape : escapes) {
        SCOPED_TRACE(escape.name + " " + escape.data);
        fs::remove_all(m_scratch.path() + "/root");
        // The escaping entry sits between two good ones: fine.fw before it stays, after.fw is
        // never written, and nothing else appears under root.
        EXPECT_EQ(ExtractFirewallArchive(Archive({{"fine.fw", "ok"}, escape, {"after.fw", "no"}}), Folder()),
                  -1);
        EXPECT_THAT(Contents(Folder()), ::testing::ElementsAre("fine.fw=ok"));
        EXPECT_THAT(Contents(m_scratch.path() + "/root"), ::testing::ElementsAre("firewall/fine.fw=ok"));
    }
}

TEST_F(FirewallArchiveTest, PlantedLinksInTheFolderAreReplacedNotWrittenThrough) {
    fs::create_directories(Folder());
    const std::string outside = m_scratch.path() + "/outside.txt";
    ASSERT_TRUE(WriteFile(outside, "keep"));
    // Names the archive will write are planted first: a symlink to a file outside, a hard link to
    // another outside file, and a folder symlink to an outside folder.
    fs::create_symlink(outside, Folder() + "/rules.fw");
    const std::string linkedOutside = m_scratch.path() + "/linked.txt";
    ASSERT_TRUE(WriteFile(linkedOutside, "keep too"));
    fs::create_hard_link(linkedOutside, Folder() + "/zones.fw");
    fs::create_directories(m_scratch.path() + "/elsewhere");
    fs::create_directory_symlink(m_scratch.path() + "/elsewhere", Folder() + "/zones");

    // Extraction succeeds by putting new files in place of the two names, so both outside files
    // keep their old content.
    EXPECT_EQ(ExtractFirewallArchive(Archive({{"rules.fw", "new"}, {"zones.fw", "new too"}}), Folder()), 0);
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_EQ(ReadFile(linkedOutside), "keep too");
    EXPECT_EQ(ReadFile(Folder() + "/rules.fw"), "new");
    EXPECT_EQ(ReadFile(Folder() + "/zones.fw"), "new too");
    // A path that goes through the planted folder link is refused with -1, and the outside folder
    // stays empty.
    EXPECT_EQ(ExtractFirewallArchive(Archive({{"zones/lan.zone", "lan"}}), Folder()), -1);
    EXPECT_TRUE(fs::is_empty(m_scratch.path() + "/elsewhere"));
}

TEST(FirewallEntryNames, PathsInsideTheFolder) {
    struct Case {
        std::string name;
        bool inside;
        std::string relative;
    };
    // Accepted names become slash-separated relative paths without ./, doubled separators or a
    // trailing slash. Any .. component, a leading separator, a drive prefix or an empty name is
    // refused and leaves relative empty. ..x is an ordinary name.
    const Case cases[] = {
        {"a.fw", true, "a.fw"},
        {"sub\\a.fw", true, "sub/a.fw"},
        {"./sub//a.fw", true, "sub/a.fw"},
        {"sub/", true, "sub"},
        {"..", false, ""},
        {"a/..", false, ""},
        {"..\\x", false, ""},
        {"/x", false, ""},
        {"c:x", false, ""},
        {"", false, ""},
        {"..x", true, "..x"},
    };
    for (const Case& c : cases) {
        std::string relative;
        EXPECT_EQ(EntryPathInsideFolder(c.name, relative), c.inside) << c.name;
        EXPECT_EQ(relative, c.relative) << c.name;
    }
    // A link target is resolved from the link's own folder: ../a.fw from sub/link stays inside,
    // while from link it leaves. Backslash parent steps count too.
    EXPECT_TRUE(LinkTargetInsideFolder("sub/link", "../a.fw"));
    EXPECT_TRUE(LinkTargetInsideFolder("sub/link", "b/./c"));
    EXPECT_FALSE(LinkTargetInsideFolder("link", "../a.fw"));
    EXPECT_FALSE(LinkTargetInsideFolder("sub/link", "..\\..\\a.fw"));
    EXPECT_FALSE(LinkTargetInsideFolder("link", "/etc/passwd"));
}

}  // namespace
}  // namespace zavro::test
