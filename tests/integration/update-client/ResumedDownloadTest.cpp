// A package download whose connection drops goes on through libquorl's QuorlDownload: with the
// rest of the same file when the server can vouch for it (ETag or Last-Modified, and the length),
// from the start otherwise; a few retries at most; a cancel ends it at once. Whatever the path,
// the file in place is the whole package with the digests the manifest states: a disk that fills
// fails the download with its cause, and a file that lost bytes is never padded to continue.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "UpdateClientFixture.h"
#include "http/TransferFailure.h"
#include "platform/Utf.h"
#include "support/RecordedLog.h"
#include "support/ScriptedHttpServer.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kPackage = "zavro-setup-5.1.2.bin";  // 16,384 bytes, offered to 5.1.0
constexpr size_t kCut = 6000;
const Request kRequest{"Software", "5.1.0"};
const std::string kEntityTag = "\"5f3-4000\"";
const std::string kDate = "Sat, 12 Dec 2026 10:00:00 GMT";

using Headers = std::vector<std::pair<std::string, std::string>>;

// The first bytes of the package under a 200 announcing all of it; then the connection closes.
ScriptedResponse CutAfter(size_t sent, const Headers& headers) {
    const std::string bytes = PackageBytes(kPackage);
    ScriptedResponse response = ScriptedResponse::Status(200, bytes.substr(0, sent));
    response.contentLength = bytes.size();
    response.headers = headers;
    return response;
}

// A 206 with the package from byte `from` on, claiming to be the range starting at `claimed`.
ScriptedResponse Rest(size_t from, const Headers& headers, std::optional<size_t> claimed = std::nullopt) {
    const std::string bytes = PackageBytes(kPackage);
    ScriptedResponse response = ScriptedResponse::Status(206, bytes.substr(from));
    response.headers = headers;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(claimed.value_or(from)) + "-" +
                                                       std::to_string(bytes.size() - 1) + "/" +
                                                       std::to_string(bytes.size()));
    return response;
}

ScriptedResponse Whole(const Headers& headers) {
    ScriptedResponse response = ScriptedResponse::Status(200, PackageBytes(kPackage));
    response.headers = headers;
    return response;
}

// What QuorlLastTransferFailure tells of the calling thread's last failure.
struct ToldFailure {
    int32_t told = 0;
    int32_t kind = 0;
    std::string target;
    std::string detail;
};

ToldFailure LastFailure() {
    ToldFailure failure;
    uint32_t status = 0;
    char16_t target[512] = {};
    char16_t detail[512] = {};
    failure.told = QuorlLastTransferFailure(&failure.kind, &status, target, 512, detail, 512);
    failure.target = platform::Utf16ToUtf8(target);
    failure.detail = platform::Utf16ToUtf8(detail);
    return failure;
}

// The temporary file of the download in progress in folder; empty when there is none.
std::string PartFileIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".part") return entry.path().string();
    }
    return {};
}

class ResumedDownloadTest : public UpdateClientTest {
protected:
    void SetUp() override {
        UpdateClientTest::SetUp();
        ASSERT_TRUE(m_host.Start());
        SetQuorlLoggingCallback(&LogCollector::Callback);
        ReplacePackageUrl(411, "Software", kPackage, m_host.Url(PackagePath()));
    }

    static std::string PackagePath() { return "/pkg/" + std::string(kPackage); }

    // The package requests the host has seen since the script was set.
    std::vector<RecordedRequest> PackageRequests() const {
        std::vector<RecordedRequest> requests;
        const std::vector<RecordedRequest> all = m_host.Requests();
        for (size_t i = m_requestsBefore; i < all.size(); ++i) {
            if (all[i].path == PackagePath()) requests.push_back(all[i]);
        }
        return requests;
    }

    void Serve(std::vector<ScriptedResponse> responses) {
        m_requestsBefore = m_host.Requests().size();
        m_host.Script(PackagePath(), std::move(responses));
    }

    // The verified package under its own name, and nothing else in the folder.
    void ExpectVerifiedPackage(const DownloadOutcome& outcome) {
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.status, 200u);
        EXPECT_THAT(FolderEntries(Downloads()), ElementsAre(kPackage));
        EXPECT_TRUE(ReadFile(Downloads() + "/" + kPackage) == PackageBytes(kPackage));
    }

    ScriptedHttpServer m_host;
    LogCollector m_log;
    size_t m_requestsBefore = 0;
};

TEST_F(ResumedDownloadTest, ACutOffDownloadAsksForTheRestOfTheSameFile) {
    struct Case {
        const char* name;
        Headers validators;
        std::string ifRange;
    };
    const Case cases[] = {
        {"ETag", {{"ETag", kEntityTag}}, kEntityTag},
        {"Last-Modified", {{"Last-Modified", kDate}}, kDate},
        {"both, the ETag asked for", {{"ETag", kEntityTag}, {"Last-Modified", kDate}}, kEntityTag},
        {"weak ETag, the date asked for", {{"ETag", "W/" + kEntityTag}, {"Last-Modified", kDate}}, kDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        Serve({CutAfter(kCut, c.validators), Rest(kCut, c.validators)});

        const DownloadOutcome outcome = Download(kRequest);
        ExpectVerifiedPackage(outcome);
        const std::vector<RecordedRequest> requests = PackageRequests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].HasHeader("Range"));
        EXPECT_EQ(requests[1].Header("Range"), "bytes=6000-");
        EXPECT_EQ(requests[1].Header("If-Range"), c.ifRange);
        EXPECT_THAT(Messages(m_log.Records()),
                    Contains(AllOf(HasSubstr("dropped after 6000 of 16384 bytes"),
                                   HasSubstr("resuming from byte 6000"), HasSubstr("(retry 1 of 3)"))));
        // The progress goes on from where it was, up to the whole package.
        uint32_t last = 0;
        for (const ProgressCall& call : outcome.progress.calls) {
            if (call.state != 0) continue;
            if (call.current >= kCut) {
                EXPECT_GE(call.current, last);
            }
            last = call.current;
        }
        EXPECT_EQ(last, 16384u);
    }
}

// Bytes of another file, or of an unknown one, are never joined to what arrived: the download
// starts over, and the digests are computed over the new body alone.
TEST_F(ResumedDownloadTest, AnAnswerThatIsNotTheRestStartsOver) {
    const Headers v1{{"ETag", kEntityTag}};
    const Headers v2{{"ETag", "\"5f3-4001\""}};
    struct Case {
        const char* name;
        std::vector<ScriptedResponse> responses;
        size_t requests;
        bool secondAsksForRange;
        const char* record;
    };
    const Case cases[] = {
        {"the file changed",
         {CutAfter(kCut, v1), Rest(kCut, v2), Whole(v2)},
         3,
         true,
         "its ETag is \"5f3-4001\""},
        {"the range starts elsewhere",
         {CutAfter(kCut, v1), Rest(kCut - 1000, v1, kCut - 1000), Whole(v1)},
         3,
         true,
         "it starts at byte 5000, not at byte 6000"},
        {"the whole file instead of the rest", {CutAfter(kCut, v1), Whole(v1)}, 2, true, nullptr},
        {"the range refused (416)",
         {CutAfter(kCut, v1), ScriptedResponse::Status(416, ""), Whole(v1)},
         3,
         true,
         "did not continue the same file"},
        {"no validator", {CutAfter(kCut, {}), Whole({})}, 2, false, "named no ETag or Last-Modified"},
        {"a weak ETag only",
         {CutAfter(kCut, {{"ETag", "W/\"x\""}}), Whole({})},
         2,
         false,
         "named no ETag or Last-Modified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        Serve(c.responses);

        ExpectVerifiedPackage(Download(kRequest));
        const std::vector<RecordedRequest> requests = PackageRequests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[1].HasHeader("Range"), c.secondAsksForRange);
        if (c.requests == 3) {
            EXPECT_FALSE(requests[2].HasHeader("Range"));
        }
        if (c.record) {
            EXPECT_THAT(Messages(m_log.Records()), Contains(HasSubstr(c.record)));
        }
    }
}

TEST_F(ResumedDownloadTest, AServerThatAlwaysDropsFailsAfterThreeRetries) {
    Serve({CutAfter(kCut, {{"ETag", kEntityTag}})});
    const DownloadOutcome outcome = Download(kRequest);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.status, 503u);
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty()) << "the partial file is removed";
    EXPECT_EQ(PackageRequests().size(), 4u);
    const std::vector<std::string> messages = Messages(m_log.Records());
    EXPECT_THAT(messages, Contains(HasSubstr("failed 4 times in a row; it is given up")));
    EXPECT_THAT(messages, Contains(HasSubstr("failed HTTP StatusCode = [503]")));
}

// A failure that has nothing to do with the continuation (the file is gone) ends the download at
// once, as it would have without the cut.
TEST_F(ResumedDownloadTest, AFailureOfTheContinuationThatIsNotARefusalIsFinal) {
    Serve({CutAfter(kCut, {{"ETag", kEntityTag}}), ScriptedResponse::Status(404, "")});
    const DownloadOutcome outcome = Download(kRequest);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(PackageRequests().size(), 2u);
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty()) << "the partial file is removed";
}

TEST_F(ResumedDownloadTest, ACancelIsNeverRetried) {
    struct Case {
        const char* name;
        size_t sent;  // 0: the cancel comes in the pause before the first retry
        uint32_t status;
    };
    const Case cases[] = {{"while receiving", kCut, 10200u}, {"in the pause before a retry", 0, 10503u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({CutAfter(c.sent, {{"ETag", kEntityTag}}), Rest(c.sent, {{"ETag", kEntityTag}})});
        const DownloadOutcome outcome = Download(kRequest, 1);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        EXPECT_EQ(PackageRequests().size(), 1u);
    }
}

}  // namespace
}  // namespace zavro::test

namespace zavro::test {
namespace {

// The disk fills in the middle of the body: alone, or just as the connection drops, with room
// again by the time the rest is asked for (a write lost then would leave a hole of zeros in a file
// whose digests were computed on the bytes received). Either way the download fails, names the
// cause, and leaves nothing under the package's name.
TEST_F(ResumedDownloadTest, ADiskThatFillsFailsTheDownloadWithItsCause) {
    const Headers validators{{"ETag", kEntityTag}};
    constexpr size_t kPage = 4096;
    constexpr size_t kDropAt = 14000;  // beyond the 3 pages left beside the filler, short of the end
    struct Case {
        const char* name;
        size_t diskBytes;
        size_t fillerBytes;
        bool dropped;
    };
    const Case cases[] = {
        {"the disk fills", 2 * kPage, 0, false},
        {"the disk fills as the connection drops, then has room again", 4 * kPage, kPage, true},
    };
    const std::string disk = m_sandbox.scratch() + "/small-disk";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int filler = -1;
        if (c.dropped) {
            ScriptedResponse rest = Rest(kDropAt, validators);
            // The room comes back once the connection has dropped and before the rest arrives.
            rest.beforeAnswer = [&filler] { EXPECT_EQ(::ftruncate(filler, 0), 0); };
            Serve({CutAfter(kDropAt, validators), rest});
        } else {
            Serve({Whole(validators)});
        }
        const size_t recordsBefore = m_log.Records().size();
        const std::string failure = RunOnSmallDisk(disk, c.diskBytes, [&] {
            if (c.fillerBytes > 0) {
                filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                ASSERT_GE(filler, 0);
                ASSERT_EQ(::write(filler, std::string(c.fillerBytes, 'f').data(), c.fillerBytes),
                          static_cast<ssize_t>(c.fillerBytes));
            }
            const DownloadOutcome outcome = Download(kRequest, 0, nullptr, disk);
            const ToldFailure told = LastFailure();
            if (filler >= 0) ::close(filler);
            std::filesystem::remove(disk + "/filler");

            EXPECT_EQ(outcome.result, 0);
            EXPECT_THAT(FolderEntries(disk), IsEmpty()) << "neither the package nor its partial file";
            const std::vector<LogRecord> records = m_log.Records();
            const std::vector<std::string> messages =
                Messages({records.begin() + static_cast<ptrdiff_t>(recordsBefore), records.end()});
            EXPECT_THAT(messages, Contains(HasSubstr("(No space left on device)")));
            EXPECT_THAT(messages, Not(Contains(HasSubstr("validated."))));
            EXPECT_EQ(told.told, 1);
            EXPECT_EQ(told.kind, QUORL_FAILURE_LOCAL_FILE);
            EXPECT_EQ(told.detail, "No space left on device");
            EXPECT_THAT(told.target, AllOf(HasSubstr(disk + "/."), HasSubstr(".part")));
        });
        ASSERT_EQ(failure, "");
        EXPECT_EQ(PackageRequests().size(), 1u) << "a full disk is not retried";
    }
}

// Bytes the file lost while the connection was down (the partial file cut short behind the
// download's back) are never made up with zeros: the rest cannot follow them, and the package is
// fetched whole again.
TEST_F(ResumedDownloadTest, AFileThatLostBytesBeforeTheRestArrivesIsFetchedWhole) {
    const Headers validators{{"ETag", kEntityTag}};
    ScriptedResponse rest = Rest(kCut, validators);
    rest.beforeAnswer = [this] {
        const std::string part = PartFileIn(Downloads());
        ASSERT_NE(part, "");
        std::filesystem::resize_file(part, kCut - 1000);
    };
    Serve({CutAfter(kCut, validators), rest, Whole(validators)});

    ExpectVerifiedPackage(Download(kRequest));
    const std::vector<RecordedRequest> requests = PackageRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Header("Range"), "bytes=6000-");
    EXPECT_FALSE(requests[2].HasHeader("Range"));
    EXPECT_THAT(Messages(m_log.Records()), Contains(HasSubstr("holds 5000 bytes, not the 6000")));
}

}  // namespace
}  // namespace zavro::test
