// QuorlDownload of libquorl against the published service: the chosen package lands verified
// in the download folder; a digest mismatch, a cancel or an unsafe file name leave nothing
// behind; the caller's progress function always hears the outcome last.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "UpdateClientFixture.h"
#include "platform/Utf.h"
#include "support/RecordedLog.h"
#include "support/ScriptedHttpServer.h"
#include "update/FileDigest.h"

namespace zavro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr uint32_t kPathChars = 4096;

// The last progress call is the outcome: state 3 or 2, with the path buffer's size as total
// and current.
void ExpectFinalCall(const ProgressRecorder& progress, int32_t state) {
    ASSERT_FALSE(progress.calls.empty());
    const ProgressCall& last = progress.calls.back();
    EXPECT_EQ(last.state, state);
    EXPECT_EQ(last.text, "");
    EXPECT_EQ(last.total, static_cast<int32_t>(kPathChars));
    EXPECT_EQ(last.current, kPathChars);
    EXPECT_EQ(last.flag, 1);
}

TEST_F(UpdateClientTest, DownloadsTheChosenPackageAndValidatesItsDigestInEitherCase) {
    struct Case {
        Request request;
        std::string file;
        std::string progressText;
    };
    const Case cases[] = {
        {{"Software", "5.0.0"}, "zavro-setup-5.1.0.bin", "5.1.0"},
        {{"Software", "5.1.0"}, "zavro-setup-5.1.2.bin", "5.1.2"},
        // A machine without definitions asks for the full definitions package this way.
        {{"ThreatDef", "-2"}, "defs-100.bin", "100"},
    };
    for (const std::string md5Case : {"upper", "lower"}) {
        const ProgramResult published =
            PublishSite(m_packages, m_site, m_service.Url(""), {"--md5-case", md5Case});
        ASSERT_EQ(published.exitCode, 0) << published.output;
        for (const Case& c : cases) {
            SCOPED_TRACE(md5Case + " " + c.file);
            const std::string bytes = PackageBytes(c.file);
            // The service really offers the digest in this case.
            const std::string digest = ServedDigest(c.request.product, c.request.package);
            ASSERT_EQ(digest.size(), 32u);
            EXPECT_EQ(digest.find_first_of(md5Case == "lower" ? "ABCDEF" : "abcdef"), std::string::npos)
                << digest;

            const DownloadOutcome outcome = Download(c.request);
            EXPECT_EQ(outcome.result, 1);
            EXPECT_EQ(outcome.status, 200u);
            EXPECT_EQ(outcome.path, Downloads() + "/" + c.file);
            EXPECT_TRUE(ReadFile(outcome.path) == bytes) << "the downloaded file differs from " << c.file;

            // Downloading calls: the version text, the manifest's size, growing byte counts.
            const auto& calls = outcome.progress.calls;
            ASSERT_GE(calls.size(), 2u);
            for (size_t i = 0; i + 1 < calls.size(); ++i) {
                EXPECT_EQ(calls[i].state, 0);
                EXPECT_EQ(calls[i].text, c.progressText);
                EXPECT_EQ(calls[i].total, static_cast<int32_t>(bytes.size()));
                if (i > 0) {
                    EXPECT_GE(calls[i].current, calls[i - 1].current);
                }
            }
            EXPECT_EQ(calls[calls.size() - 2].current, bytes.size());
            ExpectFinalCall(outcome.progress, 3);
            std::remove(outcome.path.c_str());
        }
    }
}

TEST_F(UpdateClientTest, NothingOfferedIsSuccessWithAnEmptyPath) {
    const Request cases[] = {
        {"Software", "5.1.2"},  // the newest version already
        {"ThreatDef", "5"},     // definitions are asked for with a plain query: nothing to download
    };
    for (const Request& request : cases) {
        SCOPED_TRACE(request.package + " " + request.requestorVersion);
        const DownloadOutcome outcome = Download(request);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.path, "");
        ASSERT_EQ(outcome.progress.calls.size(), 1u);
        ExpectFinalCall(outcome.progress, 3);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    }
}

// QuorlDownloadPackage says which version the service offered and can ask for a full package
// only; a version longer than the caller's buffer downloads nothing.
TEST_F(UpdateClientTest, TheDownloadTellsTheOfferedVersionAndCanAskForAFullPackageOnly) {
    const std::u16string url = platform::Utf8ToUtf16(BaseUrl()), folder = platform::Utf8ToUtf16(Downloads());
    struct Case {
        const char* name;
        const char16_t* requestor;
        int32_t selector;
        uint32_t versionChars;
        int32_t result;
        std::string path;  // below the download folder; empty: none
        std::string offered;
    };
    const Case cases[] = {
        {"the incremental package the rules choose", u"5.1.0", QUORL_SELECT_NEXT, 64, 1,
         "zavro-setup-5.1.2.bin", "5.1.2"},
        {"no full package for 5.1.0", u"5.1.0", QUORL_SELECT_FULL_ONLY, 64, 1, "", ""},
        {"the full package", u"5.0.0", QUORL_SELECT_FULL_ONLY, 64, 1, "zavro-setup-5.1.0.bin", "5.1.0"},
        {"a version buffer too small", u"5.0.0", QUORL_SELECT_NEXT, 5, 0, "", ""},
        {"an unknown selector", u"5.0.0", 7, 64, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string path(4096, u'\x7F'), offered(c.versionChars, u'\x7F');
        uint32_t status = 0;
        const int32_t result = QuorlDownloadPackage(
            nullptr, 0, nullptr, nullptr, url.c_str(), 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software",
            u"EN", u"", c.requestor, folder.c_str(), c.selector, path.data(), 4096, offered.data(),
            c.versionChars, &status, nullptr, nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(platform::Utf16ToUtf8(path.c_str()), c.path.empty() ? "" : Downloads() + "/" + c.path);
        EXPECT_EQ(platform::Utf16ToUtf8(offered.c_str()), c.offered);
        QuorlFailureInfo failure{};
        failure.size = sizeof failure;
        EXPECT_EQ(QuorlLastFailure(&failure), c.result == 0 ? 1 : 0);
        if (c.result == 0) {
            EXPECT_EQ(failure.kind, QUORL_FAILURE_OTHER);
        }
        if (!c.path.empty()) std::filesystem::remove(Downloads() + "/" + c.path);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    }
}

TEST_F(UpdateClientTest, DigestMismatchDeletesTheFileAndFails) {
    // The package changes on the server after it was published.
    const std::string served = m_site + "/packages/411/Software/zavro-setup-5.1.0.bin";
    ASSERT_EQ(std::remove(served.c_str()), 0);  // a hard link to the packages folder: replace, do not rewrite
    std::string changed = PackageBytes("zavro-setup-5.1.0.bin");
    changed[changed.size() / 2] ^= 0x01;
    ASSERT_TRUE(WriteFile(served, changed));

    LogCollector log;
    SetQuorlLoggingCallback(&LogCollector::Callback);
    const DownloadOutcome outcome = Download({"Software", "5.0.0"});
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    ExpectFinalCall(outcome.progress, 2);
    EXPECT_TRUE(HasMessage(log.Records(), "Download of url <" +
                                              PackageUrl(411, "Software", "zavro-setup-5.1.0.bin") +
                                              "> failed, MD5 didn't validate."));
}

// The manifest's SHA-256 is checked besides its MD5: in either case it passes, and a wrong one
// (with the MD5 still right) fails like a wrong MD5 and leaves nothing. A signed manifest without
// SHA256 is refused: MD5 alone does not bind a package's bytes.
TEST_F(UpdateClientTest, Sha256IsCheckedWhenTheManifestStatesIt) {
    const std::string manifestFile = ManifestFile(411, "Software");
    const std::string published = ReadFile(manifestFile);
    const std::string sha256 = update::Sha256OfFile(m_packages + "/zavro-setup-5.1.0.bin").value_or("");
    ASSERT_EQ(sha256.size(), 64u);
    ASSERT_NE(published.find("SHA256=\"" + sha256 + "\""), std::string::npos) << published;

    std::string lower = sha256, wrong = sha256;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    const std::regex anyDigest(" SHA256=\"[0-9A-Fa-f]*\"");
    const struct {
        const char* label;
        std::string manifest;
        int32_t result;
        std::string record;
    } cases[] = {
        {"stated", published, 1, "SHA-256 of file validated."},
        {"stated_in_lower_case", std::regex_replace(published, anyDigest, " SHA256=\"" + lower + "\""), 1,
         "SHA-256 of file validated."},
        {"not_stated", std::regex_replace(published, anyDigest, ""), 0,
         "The update manifest (product 411, package Software) was refused: its package " +
             PackageUrl(411, "Software", "zavro-setup-5.1.0.bin") +
             " has no SHA-256 value (MD5 alone does not bind a package's bytes). Nothing was downloaded."},
        {"wrong", std::regex_replace(published, anyDigest, " SHA256=\"" + wrong + "\""), 0,
         "Download of url <" + PackageUrl(411, "Software", "zavro-setup-5.1.0.bin") +
             "> failed, SHA-256 didn't validate."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(WriteFile(manifestFile, c.manifest));
        ASSERT_TRUE(SignManifestFile(manifestFile));  // the publisher's own change
        LogCollector log;
        SetQuorlLoggingCallback(&LogCollector::Callback);
        const DownloadOutcome outcome = Download({"Software", "5.0.0"});
        SetQuorlLoggingCallback(nullptr);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.status, 200u);
        const std::vector<LogRecord> records = log.Records();
        EXPECT_TRUE(HasMessage(records, c.record)) << ::testing::PrintToString(Messages(records));
        if (c.result == 1) {
            EXPECT_TRUE(ReadFile(outcome.path) == PackageBytes("zavro-setup-5.1.0.bin"));
            EXPECT_EQ(HasMessage(records, "SHA-256 of file validated."),
                      c.manifest.find("SHA256") != std::string::npos);
            ExpectFinalCall(outcome.progress, 3);
            std::remove(outcome.path.c_str());
        } else {
            EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
            EXPECT_FALSE(HasMessage(records, "SHA-256 of file validated."));
            ExpectFinalCall(outcome.progress, 2);
        }
    }
}

TEST_F(UpdateClientTest, CancelFromTheProgressFunctionLeavesNoFile) {
    LogCollector log;
    SetQuorlLoggingCallback(&LogCollector::Callback);
    for (const int cancelAtCall : {1, 3}) {
        SCOPED_TRACE("cancel at call " + std::to_string(cancelAtCall));
        const DownloadOutcome outcome = Download({"Software", "5.0.0"}, cancelAtCall);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, 10200u);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        // The cancelling call is the last downloading one; then the outcome.
        ASSERT_EQ(outcome.progress.calls.size(), static_cast<size_t>(cancelAtCall) + 1);
        ExpectFinalCall(outcome.progress, 2);
    }
    EXPECT_TRUE(HasMessage(log.Records(), "Download of url <" +
                                              PackageUrl(411, "Software", "zavro-setup-5.1.0.bin") +
                                              "> failed HTTP StatusCode = [10200]."));
}

TEST_F(UpdateClientTest, ABodyCutShortFails) {
    // nginx always sends whole files: a server of our own breaks the connection halfway.
    ScriptedHttpServer packageHost;
    ASSERT_TRUE(packageHost.Start());
    const std::string bytes = PackageBytes("zavro-setup-5.1.0.bin");
    ScriptedResponse cut;
    cut.body = bytes.substr(0, bytes.size() / 2);
    cut.contentLength = bytes.size();
    packageHost.Script("/cut/zavro-setup-5.1.0.bin", {cut});
    ReplacePackageUrl(411, "Software", "zavro-setup-5.1.0.bin",
                      packageHost.Url("/cut/zavro-setup-5.1.0.bin"));

    const DownloadOutcome outcome = Download({"Software", "5.0.0"});
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.status, 503u);
    ExpectFinalCall(outcome.progress, 2);
}

TEST_F(UpdateClientTest, AUrlThatNamesNoPlainFileWritesNothing) {
    // The download folder sits inside a folder of its own, so that anything written beside or
    // above it shows.
    const std::string outer = m_sandbox.scratch() + "/outer";
    const std::string folder = outer + "/downloads";
    std::filesystem::create_directories(folder);
    const std::string cases[] = {
        PackageUrl(411, "Software", ""),    // ends in "/"
        PackageUrl(411, "Software", ".."),  // would name the parent folder
        PackageUrl(411, "Software", "."),   // would name the folder itself
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        const ProgramResult published = PublishSite(m_packages, m_site, m_service.Url(""));
        ASSERT_EQ(published.exitCode, 0) << published.output;
        ReplacePackageUrl(411, "Software", "zavro-setup-5.1.0.bin", url);

        LogCollector log;
        SetQuorlLoggingCallback(&LogCollector::Callback);
        const DownloadOutcome outcome = Download({"Software", "5.0.0"}, 0, nullptr, folder);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_THAT(FolderEntries(folder), IsEmpty());
        EXPECT_THAT(FolderEntries(outer), ElementsAre("downloads"));
        ExpectFinalCall(outcome.progress, 2);
        EXPECT_TRUE(HasMessage(log.Records(), "The package url <" + url +
                                                  "> does not end in a plain file name; the package is not "
                                                  "downloaded."));
    }
}

TEST_F(UpdateClientTest, APathBufferTooSmallForThePathWritesNothing) {
    const std::string outer = m_sandbox.scratch() + "/outer";
    const std::string folder = outer + "/downloads";
    std::filesystem::create_directories(folder);
    const std::string fullPath = folder + "/zavro-setup-5.1.0.bin";
    // A path cut to the buffer would name another file: inside the folder, or beside it.
    for (const size_t pathChars : {fullPath.size() - 3, folder.size() - 2}) {
        SCOPED_TRACE(pathChars);
        LogCollector log;
        SetQuorlLoggingCallback(&LogCollector::Callback);
        const DownloadOutcome outcome =
            Download({"Software", "5.0.0"}, 0, nullptr, folder, static_cast<uint32_t>(pathChars));
        EXPECT_EQ(outcome.result, 0);
        EXPECT_THAT(FolderEntries(folder), IsEmpty());
        EXPECT_THAT(FolderEntries(outer), ElementsAre("downloads"));
        EXPECT_TRUE(HasMessage(log.Records(), "The download path <" + fullPath + "> does not fit into " +
                                                  std::to_string(pathChars) +
                                                  " characters; the package is not downloaded."));
    }
    // The same call with room for the path succeeds.
    const DownloadOutcome outcome =
        Download({"Software", "5.0.0"}, 0, nullptr, folder, static_cast<uint32_t>(fullPath.size() + 1));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.path, fullPath);
}

TEST_F(UpdateClientTest, AnEmptyDownloadFolderIsRefused) {
    LogCollector log;
    SetQuorlLoggingCallback(&LogCollector::Callback);
    const DownloadOutcome outcome = Download({"Software", "5.0.0"}, 0, nullptr, "");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.path, "");
    EXPECT_FALSE(std::filesystem::exists("/zavro-setup-5.1.0.bin"));
    EXPECT_TRUE(HasMessage(log.Records(), "No download folder was given; the package is not downloaded."));
}

TEST_F(UpdateClientTest, LoggingCallbackSetOrNull) {
    {
        LogCollector log;
        EXPECT_EQ(SetQuorlLoggingCallback(&LogCollector::Callback), &LogCollector::Callback);
        const DownloadOutcome outcome = Download({"Software", "5.0.0"});
        EXPECT_EQ(outcome.result, 1);
        const std::vector<LogRecord> records = log.Records();
        EXPECT_TRUE(HasMessage(records, "Md5 of file validated."));
        EXPECT_TRUE(HasMessage(records, "Found full package version=<5.1.0>"));
        // The client's own records carry its system value; the HTTP layer's keep their own.
        for (const LogRecord& record : records) {
            if (record.context == "HttpDownload" || record.context == "GetNextPackage" ||
                record.context == "ValidateMD5") {
                EXPECT_EQ(record.system, "QuorlDownload") << record.message;
            }
        }
        std::remove(outcome.path.c_str());
    }
    LogCollector log;
    EXPECT_EQ(SetQuorlLoggingCallback(nullptr), nullptr);
    const DownloadOutcome outcome = Download({"Software", "5.0.0"});
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(ReadFile(outcome.path) == PackageBytes("zavro-setup-5.1.0.bin"));
    EXPECT_THAT(log.Records(), IsEmpty());
}

}  // namespace
}  // namespace zavro::test
