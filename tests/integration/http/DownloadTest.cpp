// Plain downloads from a real nginx: both modes, URL forms, the wide result, and the exact log
// records of a request.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "http/TransferFailure.h"
#include "support/NginxServer.h"
#include "support/SmallDisk.h"

namespace zavro::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The fixture writes four files under m_content/www and then starts nginx on that folder, so every
// file exists before the first request can arrive. If a write assertion fails, SetUp returns
// before the server is started.
class DownloadTest : public HttpTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFile(m_content.Child("www/manifest.xml"), "<QuorlManifest/>"));
        ASSERT_TRUE(WriteFile(m_content.Child("www/package.bin"), PatternBytes(1 << 20)));
        ASSERT_TRUE(WriteFile(m_content.Child("www/a b.txt"), "spaced"));
        // The literal is split after "\x9F" because a hex escape swallows every following hex
        // digit, and "e" is one. The bytes are "gr", C3 BC, C3 9F and "e", which are the UTF-8
        // form of the text the wide-result test expects.
        ASSERT_TRUE(WriteFile(m_content.Child("www/utf8.txt"),
                              "gr\xC3\xBC\xC3\x9F"
                              "e"));
        ASSERT_TRUE(m_nginx.Start()) << m_nginx.Error();
    }
    // This gives the host and port with no scheme. It is used both as a URL without a scheme and
    // as the form the connect record names.
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_nginx.Port()); }

    // m_content is declared before m_nginx because members are built in declaration order, and
    // m_nginx's constructor reads m_content.path().
    TempFolder m_content{"zavro-www"};
    NginxServer m_nginx{m_content.path() + "/www"};
};

// Each case runs against the same nginx, and the download file is removed before every case, so a
// file-mode result can come only from that case's own request.
TEST_F(DownloadTest, UrlFormsTable) {
    struct Case {
        std::string url;
        FetchMode mode;
        bool ok;
        uint32_t status;
        // In text mode this is the expected result string; "unchanged" is what Fetch puts in the
        // string before the call, so a failed request is expected to leave it untouched. In file
        // mode nullopt means no download file is left behind.
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {m_nginx.Url("/manifest.xml"), FetchMode::Text, true, 200, "<QuorlManifest/>"},
        {m_nginx.Url("/package.bin"), FetchMode::File, true, 200, PatternBytes(1 << 20)},
        {HostPort() + "/manifest.xml", FetchMode::Text, true, 200,
         "<QuorlManifest/>"},                                               // no scheme: plain http
        {m_nginx.Url("/a%20b.txt"), FetchMode::Text, true, 200, "spaced"},  // "%" goes out as it is
        {m_nginx.Url("/a b.txt"), FetchMode::Text, true, 200, "spaced"},    // a space goes out as %20
        {m_nginx.Url("/missing.xml"), FetchMode::Text, false, 404, "unchanged"},
        {m_nginx.Url("/missing.bin"), FetchMode::File, false, 404, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::remove(DownloadPath().c_str());
        const FetchOutcome outcome = Fetch(c.url, c.mode);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.status, c.status);
        if (c.mode == FetchMode::Text) {
            EXPECT_EQ(outcome.text, c.result);
        } else {
            // SameBytes is used here because the 1 << 20 = 1048576 byte package would otherwise be
            // printed whole if it differed.
            EXPECT_TRUE(SameBytes(outcome.file, c.result));
        }
    }
}

// A disk that fills in the middle of the body fails the download, and the cause reaches the caller:
// in the log, and as the thread's last transfer failure.
TEST_F(DownloadTest, ADiskThatFillsFailsTheDownloadWithItsCause) {
    // The 1048576-byte package is far larger than the 64 * 1024 = 65536 bytes given to
    // RunOnSmallDisk, so the write runs out of room part way through the body.
    const std::string disk = m_sandbox.scratch() + "/small-disk";
    const std::string path = disk + "/package.bin";
    const std::string failure = RunOnSmallDisk(disk, 64 * 1024, [&] {
        RecordingInternetCallback callback;
        uint32_t status = 0;
        // The layer is called directly rather than through Fetch, because the target path lies on
        // the small disk and not at DownloadPath().
        EXPECT_FALSE(TQAMInternetAccess::TQPostURLSaveToFile(m_nginx.Url("/package.bin"), nullptr, path,
                                                             &callback, &status));
        EXPECT_THAT(Messages(callback.Records()), Contains(HasSubstr("Write to download file <" + path +
                                                                     "> failed with error [112] (No space "
                                                                     "left on device)")));
        // The failure is read right after the failed call, before any other transfer in this test
        // runs.
        const http::TransferFailure told = http::LastTransferFailure();
        EXPECT_EQ(told.kind, http::TransferFailureKind::FileWrite);
        EXPECT_EQ(told.target, path);
        EXPECT_EQ(told.detail, "No space left on device");
    });
    // An empty string means RunOnSmallDisk reported no trouble of its own while setting up or
    // running the body.
    ASSERT_EQ(failure, "");
}

// Nothing follows the host in any of the three URLs: one has a scheme, one has none, and one is
// https to an .invalid host. The layer rejects each before connecting, so the status stays 0. The
// access-log check after the loop covers all three requests.
TEST_F(DownloadTest, UrlWithoutSlashAfterHostNamesNoServer) {
    for (const std::string& url :
         {"http://" + HostPort(), HostPort(), std::string("https://example.invalid")}) {
        SCOPED_TRACE(url);
        const FetchOutcome outcome = Fetch(url, FetchMode::Text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_THAT(Messages(outcome.records),
                    Contains("Invalid RequestURL (" + url + ") unable to retrieve server name."));
    }
    EXPECT_EQ(m_nginx.AccessLog(), "");
}

TEST_F(DownloadTest, WideResultIsTheUtf8Text) {
    RecordingInternetCallback callback;
    // The result starts as "unchanged" so that it can only pass by being overwritten with the
    // decoded body.
    std::u16string result = u"unchanged";
    uint32_t status = 0;
    EXPECT_TRUE(TQAMInternetAccess::TQPostURLReadResult(m_nginx.Url("/utf8.txt"), nullptr, &callback, result,
                                                        &status));
    EXPECT_EQ(result, u"gr\u00FC\u00DFe");
    EXPECT_EQ(status, 200u);
}

// The records are compared whole, in order and count, with their level and context. The "%" in the
// URL shows up doubled as "%%" in every record that quotes it. The 16 bytes available equal the
// length of "<QuorlManifest/>".
TEST_F(DownloadTest, RecordsOfASuccessfulTextRequest) {
    const std::string url = m_nginx.Url("/manifest.xml?v=100%25");
    const std::string logged = m_nginx.Url("/manifest.xml?v=100%%25");
    const FetchOutcome outcome = Fetch(url, FetchMode::Text);
    ASSERT_TRUE(outcome.ok);
    const std::string read = "TQAMInternetAccess::TQPostURLReadResult";
    const std::string core = "TQInternetAccess";
    const std::vector<std::tuple<int, std::string, std::string>> expected = {
        {2, read, "TQPostURLReadResult Request URL is (" + logged + ")."},
        {3, core, "No ProxySettings Proxy is not enabled."},
        {2, core, "WinHttpOpen returned valid handle, checking request url <" + logged + ">."},
        {2, core, "WinHttpConnect to <" + HostPort() + "> successful."},
        {2, core, "WinHttpOpenRequest </manifest.xml?v=100%%25> successful."},
        {2, core, "WinHttpSendRequest returned [true] GetLastError returned [0]."},
        {2, core, "WinHttpReceiveResponse returned [true] GetLastError returned [0]."},
        {3, core, "WinHttpQueryHeaders returned [true]."},
        {2, core, "Received HTTP_STATUS_OK response to WinHttpQueryHeaders."},
        {2, core, "WinHttpQueryDataAvailable returned [16] bytes available to read."},
        {2, core, "Returning buffer data (<QuorlManifest/>)."},
        {2, core, "Leaving TQInternetAccess returning [true]."},
    };
    std::vector<std::tuple<int, std::string, std::string>> actual;
    for (const LogRecord& record : outcome.records) {
        // Every record carries the system "TQAMInternetAccess", including those whose context is
        // "TQInternetAccess".
        EXPECT_EQ(record.system, "TQAMInternetAccess");
        actual.emplace_back(record.level, record.context, record.message);
    }
    EXPECT_THAT(actual, ElementsAreArray(expected));
}

}  // namespace
}  // namespace zavro::test
