// What the layer makes of answers a real server gives only by accident: statuses, odd bodies,
// bodies cut short, stalls, cancellation, and a dropped kept-alive connection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "HttpTestSupport.h"
#include "support/ScriptedHttpServer.h"

namespace zavro::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Le;

// A single scripted server serves every test. Each test scripts its own paths before fetching.
class ScriptedResponseTest : public HttpTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()) << "scripted server did not start"; }
    ScriptedHttpServer m_server;
};

// The head announces `announced` bytes but only `sent` is written, so the body ends early. For
// example, 500 bytes sent against 1000 announced.
ScriptedResponse CutShort(std::string sent, size_t announced) {
    ScriptedResponse response = ScriptedResponse::Status(200, std::move(sent));
    response.contentLength = announced;
    return response;
}

struct ResponseCase {
    const char* name;
    FetchMode mode;
    ScriptedResponse response;
    bool ok;
    uint32_t status;
    std::optional<std::string> result;  // text mode: the result; file mode: the file (nullopt: no file)
    const char* record;                 // a message that must be among the records, or null
};

// longText is 40000 letters, above text mode's 32767 limit. The paced body goes out as 7000-byte
// chunks 5 ms apart, so 100000 bytes take 15 chunks. A failed text request keeps "unchanged",
// while a text body cut short keeps the 500 bytes that arrived yet still reports 503. In file
// mode, a 503 leaves the file holding the "old content" the loop writes first.
std::vector<ResponseCase> ResponseCases() {
    const std::string longText = PatternText(40000);
    const std::string binary = PatternBytes(100000);
    ScriptedResponse paced = ScriptedResponse::Status(200, binary);
    paced.chunkBytes = 7000;
    paced.chunkDelayMs = 5;
    return {
        {"ok_text", FetchMode::Text, ScriptedResponse::Status(200, "hello"), true, 200, "hello",
         "Returning buffer data (hello)."},
        {"service_unavailable", FetchMode::Text, ScriptedResponse::Status(503, "busy"), false, 503,
         "unchanged", "Received HTTP_STATUS_SERVICE_UNAVAIL response to WinHttpQueryHeaders."},
        {"other_status", FetchMode::Text, ScriptedResponse::Status(500, "oops"), false, 500, "unchanged",
         "Status code [500] returned from WinHttpQueryHeaders while reading response from web service."},
        {"text_cut_to_32767", FetchMode::Text, ScriptedResponse::Status(200, longText), true, 200,
         longText.substr(0, 32767), nullptr},
        {"text_ends_at_zero_byte", FetchMode::Text, ScriptedResponse::Status(200, std::string("ab\0cd", 5)),
         true, 200, "ab", nullptr},
        {"text_drops_percent", FetchMode::Text, ScriptedResponse::Status(200, "50%"), true, 200, "50",
         nullptr},
        {"empty_body_keeps_result", FetchMode::Text, ScriptedResponse::Status(200, ""), true, 200,
         "unchanged", nullptr},
        {"text_cut_short", FetchMode::Text, CutShort(std::string(500, 'x'), 1000), false, 503,
         std::string(500, 'x'), nullptr},
        {"file_whole_in_paced_chunks", FetchMode::File, paced, true, 200, binary,
         "Closed download file, [100000] total bytes downloaded."},
        {"file_keeps_zero_byte", FetchMode::File, ScriptedResponse::Status(200, std::string("ab\0cd", 5)),
         true, 200, std::string("ab\0cd", 5), nullptr},
        {"file_cut_short_keeps_partial", FetchMode::File, CutShort(binary.substr(0, 500), 1000), false, 503,
         binary.substr(0, 500), "Closed download file, [500] total bytes downloaded."},
        {"file_empty_body", FetchMode::File, ScriptedResponse::Status(200, ""), true, 200, "", nullptr},
        {"file_not_touched_on_503", FetchMode::File, ScriptedResponse::Status(503, "busy"), false, 503,
         "old content", nullptr},
    };
}

TEST_F(ScriptedResponseTest, AnswersTable) {
    for (const ResponseCase& c : ResponseCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path named after the case, so one script never answers another
        // case's request.
        const std::string path = std::string("/") + c.name;
        m_server.Script(path, {c.response});
        // The file is seeded before every case so that both "file left untouched" and "file
        // replaced" can be told apart.
        ASSERT_TRUE(WriteFile(DownloadPath(), "old content"));
        const FetchOutcome outcome = Fetch(m_server.Url(path), c.mode);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.status, c.status);
        if (c.mode == FetchMode::Text) {
            EXPECT_EQ(outcome.text, c.result);
        } else {
            EXPECT_TRUE(SameBytes(outcome.file, c.result));
        }
        if (c.record) {
            EXPECT_THAT(Messages(outcome.records), Contains(c.record));
        }
        // Every progress value must stay at or below 1 << 30 = 1073741824, in every case including
        // failed and empty ones.
        EXPECT_THAT(outcome.progress, Each(Le(1u << 30)));
    }
}

TEST_F(ScriptedResponseTest, ProgressReportsRunningTotalInChunksOfAtMost32767) {
    const std::string body = PatternBytes(200000);
    m_server.Script("/big", {ScriptedResponse::Status(200, body)});
    const FetchOutcome outcome = Fetch(m_server.Url("/big"), FetchMode::File);
    ASSERT_TRUE(outcome.ok);
    ASSERT_FALSE(outcome.progress.empty());
    // The totals must rise strictly, by at most 32767 per report, and end at the body size. For
    // 200000 bytes that means at least 7 reports, since 6 * 32767 = 196602.
    EXPECT_EQ(outcome.progress.back(), body.size());
    uint32_t previous = 0;
    for (uint32_t total : outcome.progress) {
        EXPECT_GT(total, previous);
        EXPECT_LE(total - previous, 32767u);
        previous = total;
    }
}

TEST_F(ScriptedResponseTest, CancelOnFirstProgressDeletesFileAndAddsTenThousand) {
    for (FetchMode mode : {FetchMode::File, FetchMode::Text}) {
        m_server.Script("/cancel", {ScriptedResponse::Status(200, PatternText(100000))});
        // Passing 1 makes the callback cancel at its first progress call. In both modes the status
        // is the received 200 plus 10000, which is 10200. In text mode outcome.file is never
        // filled, so the no-file check matters only for file mode.
        const FetchOutcome outcome = Fetch(m_server.Url("/cancel"), mode, nullptr, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, 10200u);
        EXPECT_EQ(outcome.progress.size(), 1u);
        EXPECT_FALSE(outcome.file.has_value());
        EXPECT_THAT(Messages(outcome.records),
                    Contains("Progress call back indicated cancel download. Stopping download."));
    }
}

TEST_F(ScriptedResponseTest, StalledBodyEndsAsFailedReadInsteadOfHanging) {
    // This shortens the layer's stall limit to one second. The head announces 100000 bytes and
    // then nothing follows, so the read has to fail, and the download file exists but is empty.
    m_sandbox.SetEnv("ZAVRO_HTTP_STALL_SECONDS", "1");
    // Silent right after the head: libcurl's speed check would wait out its averaging window
    // behind any bytes already received.
    ScriptedResponse stalled = CutShort("", 100000);
    stalled.stallAfterBody = true;
    m_server.Script("/stall", {stalled});
    const FetchOutcome outcome = Fetch(m_server.Url("/stall"), FetchMode::File);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 503u);
    EXPECT_EQ(outcome.file, "");
    EXPECT_THAT(Messages(outcome.records),
                Contains("WinHttpReadData() error <12002>. Download not completed successfully."));
}

TEST_F(ScriptedResponseTest, RedirectIsFollowed) {
    // A 302 carrying a Location header on the same server must be followed, so the final status
    // and text come from /final.
    ScriptedResponse moved = ScriptedResponse::Status(302);
    moved.headers.emplace_back("Location", m_server.Url("/final"));
    m_server.Script("/moved", {moved});
    m_server.Script("/final", {ScriptedResponse::Status(200, "arrived")});
    const FetchOutcome outcome = Fetch(m_server.Url("/moved"), FetchMode::Text);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.text, "arrived");
}

// A kept-alive connection that the server drops under the next request is worth one fresh
// attempt on a new connection; an answer cut short on a fresh connection is not.
TEST_F(ScriptedResponseTest, DroppedKeptAliveConnectionIsResentOnce) {
    ScriptedResponse dropped;
    dropped.raw = "HTTP/1.1 200 OK\r\n";  // a status line, then the connection closes
    // Without proxy settings a 407 is resent once as it is, on the kept-alive connection.
    m_server.Script(
        "/file", {ScriptedResponse::ProxyAuthRequired(true), dropped, ScriptedResponse::Status(200, "done")});
    const FetchOutcome outcome = Fetch(m_server.Url("/file"), FetchMode::Text);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.text, "done");
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_NE(requests[1].connection, requests[2].connection);
    const auto messages = Messages(outcome.records);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "error = ERROR_WINHTTP_RESEND_REQUEST, so resending request..."),
              1);
}

TEST_F(ScriptedResponseTest, AnswerCutShortOnFreshConnectionFails) {
    ScriptedResponse dropped;
    dropped.raw = "HTTP/1.1 200 OK\r\n";
    // Dropped on a fresh connection, the answer is not retried: one request, status 0, and the
    // recorded error.
    m_server.Script("/file", {dropped});
    const FetchOutcome outcome = Fetch(m_server.Url("/file"), FetchMode::Text);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_THAT(Messages(outcome.records),
                Contains("A WinHttp* call returned an error, GetLastError returned [12152]."));
}

TEST_F(ScriptedResponseTest, RefusedConnectionFailsWithStatusZero) {
    ScriptedHttpServer closed;
    ASSERT_TRUE(closed.Start());
    const std::string url = closed.Url("/nothing");
    // The server is stopped after its URL is taken, so the port refuses the connection. All three
    // records come from that refusal.
    closed.Stop();
    const FetchOutcome outcome = Fetch(url, FetchMode::Text);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_THAT(Messages(outcome.records),
                Contains("WinHttpSendRequest returned [false] GetLastError returned [12029]."));
    EXPECT_THAT(Messages(outcome.records),
                Contains("A WinHttp* call returned an error, GetLastError returned [12029]."));
    EXPECT_THAT(Messages(outcome.records),
                Contains(HasSubstr("The request failed: could not connect to the server (")));
}

// Text mode keeps 32,767 bytes: it stops reading there instead of draining an endless body.
TEST_F(ScriptedResponseTest, TextModeStopsReadingAtItsLimit) {
    ScriptedResponse endless = ScriptedResponse::Status(200, PatternText(10000));
    endless.endlessBody = true;
    endless.announceLength = false;
    m_server.Script("/endless", {endless});
    // The timeout is set high so that only text mode's own limit can end the endless body. The
    // last progress may exceed 32767 by at most one more read of up to 32767 bytes.
    m_sandbox.SetEnv("ZAVRO_HTTP_TIMEOUT_SECONDS", "60");  // what would end it otherwise
    const FetchOutcome outcome = Fetch(m_server.Url("/endless"), FetchMode::Text);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text.size(), 32767u);
    EXPECT_LE(outcome.progress.back(), 32767u + 32767u);
}

TEST_F(ScriptedResponseTest, FileModeStopsAtTheCallersLimitBeforeWritingTheExcess) {
    const std::string body = PatternBytes(100000);
    m_server.Script("/sized", {ScriptedResponse::Status(200, body)});
    ScriptedResponse unannounced = ScriptedResponse::Status(200, body);
    unannounced.announceLength = false;
    m_server.Script("/unannounced", {unannounced});
    // The body is 100000 bytes, both with and without a Content-Length. Only the limit equal to
    // the body succeeds; 99999 and 40000 fail with 503. In every case the written total stays
    // within the limit, and any file left holds exactly that many bytes.
    for (const uint64_t limit : {uint64_t{100000}, uint64_t{99999}, uint64_t{40000}}) {
        for (const char* path : {"/sized", "/unannounced"}) {
            SCOPED_TRACE(std::string(path) + " limit " + std::to_string(limit));
            std::remove(DownloadPath().c_str());
            RecordingInternetCallback callback;
            uint32_t status = 0;
            const bool ok = TQAMInternetAccess::TQPostURLSaveToFile(
                m_server.Url(path), nullptr, DownloadPath(), &callback, &status, {limit, false});
            EXPECT_EQ(ok, limit >= body.size());
            EXPECT_EQ(status, ok ? 200u : 503u);
            const uint32_t written = callback.Progress().empty() ? 0 : callback.Progress().back();
            EXPECT_LE(written, limit);
            // The layer's own rule: a failed read leaves what was written.
            if (FileExists(DownloadPath())) {
                EXPECT_EQ(ReadFile(DownloadPath()).size(), written);
            }
        }
    }
}

// A cancel is honoured while the line is quiet, without waiting for the next byte.
TEST_F(ScriptedResponseTest, CancelReachesAQuietTransfer) {
    // The head promises 100000 bytes and then stays silent. The single progress report is 0, and
    // the cancel made there ends the transfer with 10200 and no file left.
    ScriptedResponse quiet = CutShort("", 100000);
    quiet.stallAfterBody = true;
    m_server.Script("/quiet", {quiet});
    const FetchOutcome outcome = Fetch(m_server.Url("/quiet"), FetchMode::File, nullptr, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 10200u);
    EXPECT_EQ(outcome.progress, std::vector<uint32_t>{0});
    EXPECT_FALSE(outcome.file.has_value());
}

// The download file is opened without following links and only as a regular file.
TEST_F(ScriptedResponseTest, FileModeNeverWritesThroughALinkOrIntoAFifo) {
    m_server.Script("/file", {ScriptedResponse::Status(200, "payload")});
    const std::string victim = m_sandbox.scratch() + "/victim";
    ASSERT_TRUE(WriteFile(victim, "precious"));
    // DownloadPath is made a symbolic link to victim. The download must fail, leave victim reading
    // "precious", and say why in the log.
    std::filesystem::create_symlink(victim, DownloadPath());
    FetchOutcome outcome = Fetch(m_server.Url("/file"), FetchMode::File);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_THAT(Messages(outcome.records), Contains(HasSubstr("it is a symbolic link")));

    // A FIFO would block the download (and a test reading it back): the layer is called directly.
    std::filesystem::remove(DownloadPath());
    // The FIFO is created with mode 0600, and the call is made directly with its own callback. The
    // layer has to refuse it with the "could not be opened" record.
    ASSERT_EQ(::mkfifo(DownloadPath().c_str(), 0600), 0);
    RecordingInternetCallback callback;
    uint32_t status = 0;
    EXPECT_FALSE(TQAMInternetAccess::TQPostURLSaveToFile(m_server.Url("/file"), nullptr, DownloadPath(),
                                                         &callback, &status));
    EXPECT_THAT(Messages(callback.Records()), Contains(HasSubstr("The download file could not be opened")));
}

}  // namespace
}  // namespace zavro::test
