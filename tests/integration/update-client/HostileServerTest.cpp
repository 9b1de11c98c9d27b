// Package downloads against servers that misbehave on purpose, and a download folder someone
// else prepared: the client stops at the announced size, gives up on a dripping line, never
// leaves a partial file, never disturbs an earlier file of the same name, and never writes
// through a planted link.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "UpdateClientFixture.h"
#include "platform/Registry.h"
#include "platform/Utf.h"
#include "support/RecordedLog.h"
#include "support/ScriptedHttpServer.h"

namespace zavro::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kPackage = "zavro-setup-5.1.2.bin";  // 16,384 bytes, offered to 5.1.0
constexpr uint32_t kPackageSize = 16384;
const Request kRequest{"Software", "5.1.0"};

class HostileServerTest : public UpdateClientTest {
protected:
    void SetUp() override {
        UpdateClientTest::SetUp();
        ASSERT_TRUE(m_host.Start());
        SetQuorlLoggingCallback(&LogCollector::Callback);
    }

    // The manifest sends the client for the package to our own server, which answers so.
    void ServePackage(const ScriptedResponse& response) {
        m_host.Script("/pkg/" + std::string(kPackage), {response});
        if (!m_pointed)
            ReplacePackageUrl(411, "Software", kPackage, m_host.Url("/pkg/" + std::string(kPackage)));
        m_pointed = true;
    }

    std::string FinalPath() const { return Downloads() + "/" + kPackage; }

    // The largest byte count any downloading progress call reported.
    static uint32_t MostBytesReported(const DownloadOutcome& outcome) {
        uint32_t most = 0;
        for (const ProgressCall& call : outcome.progress.calls) {
            if (call.state == 0) most = std::max(most, call.current);
        }
        return most;
    }

    ScriptedHttpServer m_host;
    LogCollector m_log;
    bool m_pointed = false;
};

ScriptedResponse Endless(bool announce) {
    ScriptedResponse response = ScriptedResponse::Status(200, std::string(64 * 1024, 'x'));
    response.endlessBody = true;
    response.announceLength = announce;
    if (announce) response.contentLength = size_t{200} << 20;
    return response;
}

TEST_F(HostileServerTest, AnAnswerLargerThanThePackageStopsAtItsSizeAndLeavesNothing) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        const char* record;
    };
    const Case cases[] = {
        {"endless, no length", Endless(false), "The answer is larger than the 16384 bytes expected."},
        {"endless, 200 MiB announced", Endless(true), "The answer announces 209715200 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServePackage(c.response);
        const DownloadOutcome outcome = Download(kRequest);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, 503u);
        // Nothing beyond the package's size was ever written.
        EXPECT_LE(MostBytesReported(outcome), kPackageSize);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        EXPECT_THAT(Messages(m_log.Records()), Contains(HasSubstr(c.record)));
    }
}

TEST_F(HostileServerTest, AnEndlessManifestIsReadNoFurtherThanItsTextLimit) {
    ScriptedResponse manifest = ScriptedResponse::Status(200, "<QuorlManifest>" + std::string(4096, ' '));
    manifest.endlessBody = true;
    manifest.announceLength = false;
    m_host.Script("/endless", {manifest});
    // A legacy service sends no signature: the text is read, and its limit is what is tested.
    platform::RegistryKey policy;
    ASSERT_EQ(platform::RegistryKey::Create(platform::RegistryHive::LocalMachine,
                                            "Software\\Policies\\Ostrel Software\\ZAVRO", policy),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(policy.SetDWord("AllowUnsignedUpdates", 1), platform::ERROR_SUCCESS);
    // Were the body read to its end, only the overall limit would end the request.
    m_sandbox.SetEnv("ZAVRO_HTTP_TIMEOUT_SECONDS", "60");
    const std::u16string url = platform::Utf8ToUtf16(m_host.Url("/endless"));
    char16_t version[64] = u"";
    uint32_t status = 0;
    EXPECT_EQ(GetNextVersionNumber(url.c_str(), 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software", u"EN",
                                   u"", u"5.0.0", version, 64, &status),
              0);
    EXPECT_EQ(status, 200u);
    EXPECT_THAT(Messages(m_log.Records()), Contains(HasSubstr("Failed to deserialize QUORL manifest XML")));
}

TEST_F(HostileServerTest, DrippingOrEndlesslySlowServersAreGivenUp) {
    m_sandbox.SetEnv("ZAVRO_HTTP_STALL_SECONDS", "2");
    m_sandbox.SetEnv("ZAVRO_HTTP_TIMEOUT_SECONDS", "3");
    const std::string bytes = PackageBytes(kPackage);
    ScriptedResponse drip = ScriptedResponse::Status(200, bytes);
    drip.chunkBytes = 4;  // 4 bytes a second
    drip.chunkDelayMs = 1000;
    ScriptedResponse steady = ScriptedResponse::Status(200, bytes);
    steady.chunkBytes = 1024;  // 4 KiB/s: above the low-speed floor, but past the overall limit
    steady.chunkDelayMs = 250;
    struct Case {
        const char* name;
        ScriptedResponse response;
        const char* detail;
    };
    const Case cases[] = {
        {"drip", drip, "Operation too slow"},
        {"steady but over time", steady, "Operation timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServePackage(c.response);
        const DownloadOutcome outcome = Download(kRequest);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, 503u);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        EXPECT_THAT(
            Messages(m_log.Records()),
            Contains(AllOf(HasSubstr("The request failed: the server did not answer in time, or sent too "
                                     "slowly"),
                           HasSubstr(c.detail))));
    }

    // A manifest at one byte a second fares no better.
    ScriptedResponse manifest = ScriptedResponse::Status(200, "<QuorlManifest></QuorlManifest>");
    manifest.chunkBytes = 1;
    manifest.chunkDelayMs = 1000;
    m_host.Script("/slow", {manifest});
    const std::u16string url = platform::Utf8ToUtf16(m_host.Url("/slow"));
    char16_t version[64] = u"";
    uint32_t status = 0;
    EXPECT_EQ(GetNextVersionNumber(url.c_str(), 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software", u"EN",
                                   u"", u"5.0.0", version, 64, &status),
              0);
}

TEST_F(HostileServerTest, ASlowButWorkingLineStillDeliversThePackage) {
    m_sandbox.SetEnv("ZAVRO_HTTP_STALL_SECONDS", "2");
    ScriptedResponse slow = ScriptedResponse::Status(200, PackageBytes(kPackage));
    slow.chunkBytes = 2048;  // 10 KiB/s
    slow.chunkDelayMs = 200;
    ServePackage(slow);
    const DownloadOutcome outcome = Download(kRequest);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.path, FinalPath());
    EXPECT_TRUE(ReadFile(FinalPath()) == PackageBytes(kPackage));
    EXPECT_THAT(FolderEntries(Downloads()), ElementsAre(kPackage));
}

// Whatever goes wrong, the folder ends as it was: no partial file, and a file of the package's
// name from an earlier download keeps its content until a verified one replaces it.
TEST_F(HostileServerTest, AFailedDownloadLeavesTheFolderAsItWas) {
    const std::string bytes = PackageBytes(kPackage);
    ScriptedResponse cutShort = ScriptedResponse::Status(200, bytes.substr(0, 5000));
    cutShort.contentLength = bytes.size();
    ScriptedResponse badChunk;
    badChunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1000\r\n" +
                   bytes.substr(0, 4096) + "\r\nzz\r\n";
    ScriptedResponse reset;
    reset.raw = "HTTP/1.1 200 OK\r\nContent-Length: 16384\r\n\r\n" + bytes.substr(0, 8000);
    std::string changed = bytes;
    changed[100] ^= 0x01;
    struct Case {
        const char* name;
        ScriptedResponse response;
        int cancelAtCall;
        rlim_t fileSizeLimit;  // 0: none; a small one stands in for a full disk
    };
    const Case cases[] = {
        {"cut short", cutShort, 0, 0},
        {"bad chunk", badChunk, 0, 0},
        {"closed mid-body", reset, 0, 0},
        {"digest mismatch", ScriptedResponse::Status(200, changed), 0, 0},
        {"cancelled", ScriptedResponse::Status(200, bytes), 1, 0},
        {"disk full", ScriptedResponse::Status(200, bytes), 0, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(FinalPath(), "an earlier good file"));
        ServePackage(c.response);
        rlimit saved{};
        if (c.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails as on a full disk
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limited = saved;
            limited.rlim_cur = c.fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        const DownloadOutcome outcome = Download(kRequest, c.cancelAtCall);
        if (c.fileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_THAT(FolderEntries(Downloads()), ElementsAre(kPackage));
        EXPECT_EQ(ReadFile(FinalPath()), "an earlier good file");
    }

    ServePackage(ScriptedResponse::Status(200, bytes));
    const DownloadOutcome outcome = Download(kRequest);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(ReadFile(FinalPath()) == bytes);
    EXPECT_THAT(FolderEntries(Downloads()), ElementsAre(kPackage));
}

TEST_F(HostileServerTest, ALinkPlantedUnderThePackageNameIsReplacedNotFollowed) {
    const std::string victim = m_sandbox.scratch() + "/victim";
    ASSERT_TRUE(WriteFile(victim, "precious"));
    std::filesystem::create_symlink(victim, FinalPath());
    ServePackage(ScriptedResponse::Status(200, PackageBytes(kPackage)));

    const DownloadOutcome outcome = Download(kRequest);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(FinalPath()));
    EXPECT_TRUE(ReadFile(FinalPath()) == PackageBytes(kPackage));
}

TEST_F(HostileServerTest, ADownloadFolderThatIsAnotherUsersLinkIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const std::string elsewhere = m_sandbox.scratch() + "/elsewhere";
    const std::string link = m_sandbox.scratch() + "/planted";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(elsewhere, link);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    ServePackage(ScriptedResponse::Status(200, PackageBytes(kPackage)));

    for (const std::string& folder : {link, link + "/"}) {
        SCOPED_TRACE(folder);
        const DownloadOutcome outcome = Download(kRequest, 0, nullptr, folder);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_THAT(FolderEntries(elsewhere), IsEmpty());
        // Root refuses it as a folder another account can change, before it looks at the link itself.
        EXPECT_THAT(
            Messages(m_log.Records()),
            Contains(::testing::AnyOf(HasSubstr("is a symbolic link owned by another user (uid 4242)"),
                                      HasSubstr("planted belongs to user 4242"))));
    }
    // A link of our own is followed as before.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(Download(kRequest, 0, nullptr, link).result, 1);
    EXPECT_THAT(FolderEntries(elsewhere), ElementsAre(kPackage));
}

}  // namespace
}  // namespace zavro::test
