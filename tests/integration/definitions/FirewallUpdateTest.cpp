// The firewall update against the reference service with generated RAR archives: unpacked
// into the folder and deleted, or refused with the archive deleted and the caller told why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "DefinitionsFixture.h"
#include "support/RarWriter.h"

namespace zavro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds one catalog entry for a RAR package: the given product, package SoftwareInstaller,
// version 1, min-version 0, full, with the archive bytes generated from the entries.
PublishedFile Archive(const std::string& name, int product, const std::vector<RarEntry>& entries) {
    return {name,
            "product = " + std::to_string(product) +
                "\npackage = SoftwareInstaller\nversion = 1\nmin-version = 0\nkind = full\n",
            BuildRarArchive(entries)};
}

class FirewallUpdateTest : public DefinitionsTest {
protected:
    // Each product gets exactly one archive: 411 is well formed, 412 has a damaged second entry,
    // and 413 has a second entry whose path climbs two levels out of the target folder.
    void SetUp() override {
        Serve({Archive("firewall-good.rar", 411,
                       {{"rules.fw", "allow 443"}, {"zones\\lan.zone", "10.0.0.0/8"}}),
               Archive("firewall-damaged.rar", 412,
                       {{"rules.fw", "allow 443"}, {"zones.fw", "lan", RarEntry::Kind::File, true}}),
               Archive("firewall-escape.rar", 413,
                       {{"rules.fw", "allow 443"}, {"..\\..\\escaped.fw", "gotcha"}})});
    }
    // The target folder is not created here, so the tests can check whether an update created it.
    std::string Firewall() const { return m_sandbox.scratch() + "/firewall"; }
    bool Logged(const std::string& message) const { return HasMessage(m_log.Records(), message); }
};

// The backslash in "zones\\lan.zone" must come out as a zones subfolder holding lan.zone.
TEST_F(FirewallUpdateTest, UnpacksThePublishedArchiveAndDeletesIt) {
    const UpdateOutcome outcome = FirewallUpdateCall(411, Firewall());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_THAT(outcome.progress.states, ::testing::Contains(QUORL_STATE_APPLYING));
    EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_SUCCEEDED);
    EXPECT_THAT(FolderEntries(Firewall()), ElementsAre("rules.fw", "zones", "zones/lan.zone"));
    EXPECT_EQ(ReadFile(Firewall() + "/zones/lan.zone"), "10.0.0.0/8");
    // The downloaded archive is deleted once it has been unpacked.
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

TEST_F(FirewallUpdateTest, RefusedArchivesFailTheUpdate) {
    struct Case {
        const char* what;
        int32_t product;
        std::string reason;
    };
    const Case cases[] = {
        {"damaged second entry", 412,
         "The archive entry <zones.fw> is damaged: its data does not match its CRC."},
        {"entry escaping the folder", 413,
         "The archive entry <../../escaped.fw> would be written outside the firewall definitions folder; the "
         "archive is refused."},
    };
    // Each case runs against the same published site, and the log collects records across cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from no folder keeps the rules.fw written by an earlier case from satisfying
        // this case's check.
        std::filesystem::remove_all(Firewall());
        const UpdateOutcome outcome = FirewallUpdateCall(c.product, Firewall());
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_UPDATE_FAILED);
        // The first entry stays on disk even though the archive is refused at its second entry.
        EXPECT_THAT(FolderEntries(Firewall()), ElementsAre("rules.fw"));
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        // The reason is also streamed so a failed check shows the expected text.
        EXPECT_TRUE(Logged(c.reason)) << c.reason;
    }
    // No file named escaped.fw may appear in the scratch folder or the sandbox root.
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.scratch() + "/escaped.fw"));
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.root() + "/escaped.fw"));
}

TEST_F(FirewallUpdateTest, NothingToDoOrRefusedByTheCaller) {
    // No package newer than the requestor's: nothing changes.
    const UpdateOutcome none = FirewallUpdateCall(411, Firewall(), 0, "1");
    // Requestor version "1" equals the published version 1, so the call succeeds without touching
    // the folder.
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.progress.FinalState(), QUORL_STATE_NO_UPDATE);
    EXPECT_FALSE(std::filesystem::exists(Firewall()));

    // Refused after the download: the archive goes unopened.
    const UpdateOutcome refused = FirewallUpdateCall(411, Firewall(), 1);
    // The first applying-state callback answers zero. The service still answered 200, but the
    // result is 0 and the final state is FAILED.
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.status, 200u);
    EXPECT_EQ(refused.progress.FinalState(), QUORL_STATE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(Firewall()));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());

    // No folder: no request at all.
    const UpdateOutcome noFolder = FirewallUpdateCall(411, "");
    // Status stays 0 because an empty folder stops the call before any request is made.
    EXPECT_EQ(noFolder.result, 0);
    EXPECT_EQ(noFolder.status, 0u);
    EXPECT_EQ(noFolder.progress.FinalState(), QUORL_STATE_UPDATE_FAILED);
    EXPECT_TRUE(Logged("No Folder passed for Firewall Definitions. Updates will not be applied."));
}

}  // namespace
}  // namespace zavro::test
