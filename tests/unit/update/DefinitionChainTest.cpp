// How far the definition chain reaches, and what happens to its files when a link fails.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ManifestBuilder.h"
#include "RecordingQuorlLog.h"
#include "update/DefinitionChain.h"

namespace {

using namespace zavro::update;

// A version is current when some incremental link's minimum version equals it, or when it equals
// the newest incremental's package version. Full packages are ignored. For example, 105 lies
// between 100 and 110 but no link starts at 105, so the result is true. With no incrementals at
// all, version 0 counts as current.
TEST(IsOutOfDate, OnlyIncrementalsThatStartAtMyVersionKeepMeCurrent) {
    struct Case {
        const char* name;
        std::vector<PackageRow> rows;
        int32_t version;
        bool outOfDate;
    };
    const Case cases[] = {
        {"link starts at mine", {{"100", "101", true}, {"101", "102", true}}, 100, false},
        {"mine is the newest", {{"100", "101", true}, {"101", "102", true}}, 102, false},
        {"older than every link", {{"100", "101", true}}, 99, true},
        {"newer than every link", {{"100", "101", true}}, 150, true},
        {"inside but no link starts at mine", {{"100", "110", true}}, 105, true},
        {"full packages do not count", {{"0", "500", false}}, 100, true},
        {"no incrementals, no definitions", {{"0", "500", false}}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOutOfDate(c.version, BuildManifest(c.rows)), c.outOfDate) << c.name;
    }
}

// The recorder is set up before the call so that it catches the records. ExpectInOrder allows
// other records between the two expected ones.
TEST(IsOutOfDate, ExplainsAForcedFullUpdate) {
    RecordingQuorlLog log;
    EXPECT_TRUE(isOutOfDate(105, BuildManifest({{"100", "110", true}})));
    log.ExpectInOrder({
        "TRA|isOutOfDate|Checking the manifest min [100] and max [110] versions to see if there is an "
        "incremental "
        "update for my version [105] of defs. It appears that I am not too far out of date to use only "
        "incrementals.",
        "TRA|isOutOfDate|That sounds like a problem with this manifest. We will return OutOfDate to force a "
        "Full "
        "update to occur.",
    });
}

// A download that writes real files and answers as scripted per package version.
class ChainTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of the local array and returns a pointer into it, so the name is
    // copied into m_folder before the array goes out of scope.
    void SetUp() override {
        char pattern[] = "/tmp/zavro-chain-test-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The downloader records each requested version and names its file defs-<version> in the test
    // folder. It takes the outcome scripted in m_outcomes, defaulting to Verified. A cancel leaves
    // the status at 10200, so the cancel test can check that the chain puts it back to 200.
    ChainLinkDownload Downloader() {
        return [this](const TqXmlQuorlManifest::CQuorlPackage&, int32_t version, std::string& path) {
            m_requested.push_back(version);
            path = m_folder + "/defs-" + std::to_string(version);
            const auto outcome =
                m_outcomes.count(version) ? m_outcomes[version] : PackageDownloadResult::Verified;
            if (outcome == PackageDownloadResult::Cancelled) {
                m_status = 200 + 10000;
                return outcome;
            }
            m_status = 200;
            // As the real download: only a verified file reaches its name, nothing else is left.
            if (outcome == PackageDownloadResult::Verified) std::ofstream(path) << "package " << version;
            return outcome;
        };
    }

    // requestor is the installed definitions' version as text. m_requested is cleared per run, so
    // each result lists only that run's downloads, in order.
    std::vector<int32_t> Run(const std::vector<PackageRow>& rows, const std::string& requestor,
                             ChainOutcome& result) {
        m_requested.clear();
        result = DownloadDefinitionChain(BuildManifest(rows), requestor, Downloader(), m_paths, &m_status);
        return m_requested;
    }

    bool Exists(int32_t version) const {
        return std::filesystem::exists(m_folder + "/defs-" + std::to_string(version));
    }

    std::string m_folder;
    // Versions missing from this map download as Verified.
    std::map<int32_t, PackageDownloadResult> m_outcomes;
    std::vector<int32_t> m_requested;
    std::vector<std::string> m_paths;
    uint32_t m_status = 0;
};

// Starting from 100, the link 100→101 is followed and then 101→102. Paths are collected in the
// order the links were taken.
TEST_F(ChainTest, FollowsLinksListedInAscendingOrder) {
    ChainOutcome result = ChainOutcome::Failed;
    EXPECT_EQ(Run({{"100", "101", true}, {"101", "102", true}}, "100", result),
              (std::vector<int32_t>{101, 102}));
    EXPECT_EQ(result, ChainOutcome::Complete);
    EXPECT_EQ(m_paths, (std::vector<std::string>{m_folder + "/defs-101", m_folder + "/defs-102"}));
}

// The walk makes one pass over the rows in listed order. Row 101→102 comes first and does not
// start at 100, so it is skipped. Only 100→101 is taken, and the walk still reports Complete.
TEST_F(ChainTest, ReversedListingReachesOnlyTheFirstLinkInOnePass) {
    ChainOutcome result = ChainOutcome::Failed;
    EXPECT_EQ(Run({{"101", "102", true}, {"100", "101", true}}, "100", result), (std::vector<int32_t>{101}));
    EXPECT_EQ(result, ChainOutcome::Complete);
}

// "-1" and "17" both have no link starting at them, so the walk takes the full package 500 first
// and then each incremental from there. At 501 only the last link remains, and at 502 nothing is
// requested.
TEST_F(ChainTest, MissingOrOutdatedDefinitionsStartWithTheFullPackage) {
    const std::vector<PackageRow> rows = {{"0", "500", false}, {"500", "501", true}, {"501", "502", true}};
    ChainOutcome result = ChainOutcome::Failed;
    EXPECT_EQ(Run(rows, "-1", result), (std::vector<int32_t>{500, 501, 502}));  // no definitions yet
    EXPECT_EQ(Run(rows, "17", result), (std::vector<int32_t>{500, 501, 502}));  // too far behind
    EXPECT_EQ(Run(rows, "501", result), (std::vector<int32_t>{502}));           // only the last link
    EXPECT_EQ(Run(rows, "502", result), (std::vector<int32_t>{}));              // up to date
}

// Link 101 is verified before 102 is cancelled. Its file must be removed, m_paths emptied and the
// status reset. The expected record holds the path and the default URL that BuildManifest gives
// package 102.
TEST_F(ChainTest, CancelDeletesTheWholeChainAndRestoresTheStatus) {
    RecordingQuorlLog log;
    m_outcomes[102] = PackageDownloadResult::Cancelled;
    ChainOutcome result = ChainOutcome::Complete;
    Run({{"100", "101", true}, {"101", "102", true}, {"102", "103", true}}, "100", result);
    EXPECT_EQ(result, ChainOutcome::Cancelled);
    EXPECT_TRUE(m_paths.empty());
    EXPECT_FALSE(Exists(101));
    EXPECT_EQ(m_status, 200u);
    EXPECT_TRUE(
        log.Contains("TRA|HttpManifestDownload|User cancelled update during the download of package (" +
                     m_folder + "/defs-102) from QUORL using the request (http://127.0.0.1/packages/102)."))
        << log.Joined();
}

// A file of the failed link's name from an earlier run is not the chain's to delete. The walk
// says that a link failed, so that the update is not taken for complete.
TEST_F(ChainTest, AFailedLinkEndsTheWalkAndKeepsEarlierLinks) {
    // Each failure kind is tried in turn. The downloader writes no file for a failure, so the
    // "earlier" file must survive untouched. Link 103 must never be requested.
    for (const auto failure : {PackageDownloadResult::HttpFailure, PackageDownloadResult::Md5Mismatch,
                               PackageDownloadResult::Sha256Mismatch}) {
        // This is rewritten each iteration, so every failure kind starts with the earlier file in
        // place.
        std::ofstream(m_folder + "/defs-102") << "earlier";
        m_outcomes[102] = failure;
        ChainOutcome result = ChainOutcome::Complete;
        EXPECT_EQ(Run({{"100", "101", true}, {"101", "102", true}, {"102", "103", true}}, "100", result),
                  (std::vector<int32_t>{101, 102}));
        EXPECT_EQ(result, ChainOutcome::LinkFailed);
        EXPECT_EQ(m_paths, (std::vector<std::string>{m_folder + "/defs-101"}));
        EXPECT_TRUE(Exists(101));
        std::ifstream earlier(m_folder + "/defs-102");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
    }
}

}  // namespace
