// The download worker against the reference update service (nginx serving published packages),
// directly and through a real proxy, handing its results to a recording page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "install/InstallSteps.h"
#include "install/InstallStepsHandOver.h"
#include "log/ClientLoggerInit.h"
#include "platform/Registry.h"
#include "platform/UiLanguage.h"
#include "strings/MfcHelper.h"
#include "strings/TextFormat.h"
#include "support/LogFileText.h"
#include "support/QuorlService.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;

// Served as packages.ini: a software package 5.1.0 that needs at least 5.0.0 and a definitions
// package 100 that needs nothing installed. Settings() asks as version 5.0.0, so 5.1.0 qualifies,
// while asking as 5.1.0 finds nothing newer.
constexpr const char* kCatalog = R"(
[zavro-setup-5.1.0.bin]
product     = 411
package     = Software
version     = 5.1.0
min-version = 5.0.0
kind        = full

[defs-100.tqd]
product     = 411
package     = ThreatDef
version     = 100
min-version = 0
kind        = full
)";

// The real hand-over, plus a record of the progress the worker reported and the thread it ran on.
class RecordingPage : public CInstallStepsHandOver {
public:
    // Called on the worker's thread. The value is recorded under the lock and then passed on, so
    // the base page still tracks its own progress.
    void SetDownloadRemaining(double remaining) override {
        Record(remaining);
        CInstallStepsHandOver::SetDownloadRemaining(remaining);
    }
    // The copy and the thread id are stored before the base takes the result. RunWorker then
    // checks for exactly one hand-over, made on a thread other than the test's.
    void HandOver(const InstallStepsResult& result) override {
        {
            // This scope releases the lock before the base call, so the base HandOver never runs
            // while m_mutex is held.
            std::lock_guard lock(m_mutex);
            m_handOvers.push_back(result);
            m_handOverThread = std::this_thread::get_id();
        }
        CInstallStepsHandOver::HandOver(result);
    }
    // Returns a copy, so callers can inspect it after the lock is gone.
    std::vector<double> remaining() const {
        std::lock_guard lock(m_mutex);
        return m_remaining;
    }
    size_t handOvers() const {
        std::lock_guard lock(m_mutex);
        return m_handOvers.size();
    }
    std::thread::id handOverThread() const {
        std::lock_guard lock(m_mutex);
        return m_handOverThread;
    }

private:
    void Record(double remaining) {
        std::lock_guard lock(m_mutex);
        m_remaining.push_back(remaining);
    }
    // Mutable so the const accessors can lock it.
    mutable std::mutex m_mutex;
    std::vector<double> m_remaining;
    std::vector<InstallStepsResult> m_handOvers;
    // Stays a default id, naming no thread, until the first HandOver.
    std::thread::id m_handOverThread;
};

class InstallStepsTest : public ::testing::Test {
protected:
    // The package files, 200000 bytes of 'z' and 3000 of 'd', must exist before the service
    // starts. The service must run before its URL can be written to the registry.
    void SetUp() override {
        m_packages = m_sandbox.scratch() + "/packages";
        std::filesystem::create_directories(m_packages);
        ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", kCatalog));
        ASSERT_TRUE(WriteFile(m_packages + "/zavro-setup-5.1.0.bin", std::string(200000, 'z')));
        ASSERT_TRUE(WriteFile(m_packages + "/defs-100.tqd", std::string(3000, 'd')));
        m_temp = m_sandbox.scratch() + "/temp";
        std::filesystem::create_directories(m_temp);
        // Downloads() is derived from TEMP, so redirecting it keeps every download inside the
        // sandbox.
        m_sandbox.SetEnv("TEMP", m_temp);
        std::string error;
        m_service.emplace(m_packages, m_sandbox.scratch() + "/site");
        ASSERT_TRUE(m_service->Start(error)) << error;
        SetServiceAddress(m_service->Url("/QUORL/quorl.aspx"));
    }

    // The worker finds the service through this policy value. A failed ASSERT here only returns
    // from this helper: the test is marked failed but its caller keeps running.
    static void SetServiceAddress(const std::string& url) {
        platform::RegistryKey key;
        ASSERT_EQ(platform::RegistryKey::Create(platform::RegistryHive::LocalMachine,
                                                "Software\\Policies\\Ostrel Software\\ZAVRO", key),
                  0u);
        ASSERT_EQ(key.SetString("UpdateServiceURL", url), 0u);
    }

    // The default 5.0.0 meets the software package's min-version, and the definitions package
    // needs none.
    static InstallStepsSettings Settings(const std::string& version = "5.0.0") {
        InstallStepsSettings settings;
        settings.vendor = "OSTREL";
        settings.languageCode = "en";
        settings.productCode = 411;
        settings.version = version;
        return settings;
    }

    // Runs one worker on its own thread to its end.
    static void RunWorker(RecordingPage& page, int32_t mode, const InstallStepsSettings& settings) {
        // Set before the worker exists, so the span is in place when the first progress report
        // arrives.
        page.SetDownloadSpan(40);
        CInstallSteps worker(&page, mode, settings);
        // Start launches the worker's thread. Wait blocks until that thread ends, so everything
        // checked afterwards is final.
        worker.Start();
        worker.Wait();
        // A missing or repeated hand-over fails here. Because this is a helper, the calling test
        // still runs its own checks afterwards.
        ASSERT_EQ(page.handOvers(), 1u);
        EXPECT_NE(page.handOverThread(), std::this_thread::get_id());
    }

    // The worker is expected to create and fill this folder inside the redirected TEMP.
    std::string Downloads() const { return m_temp + "/Downloads"; }

    TestSandbox m_sandbox;
    std::string m_packages;
    std::string m_temp;
    // Optional so that it can be built in SetUp, once the packages folder exists.
    std::optional<QuorlService> m_service;
};

// Asking as 5.0.0 in product mode fetches 5.1.0 whole, byte for byte, and leaves the definitions
// fields empty.
TEST_F(InstallStepsTest, ProductPackageIsDownloadedAndItsPathHandedOver) {
    RecordingPage page;
    RunWorker(page, kInstallStepsProduct, Settings());
    EXPECT_EQ(page.State(), kStateProductDownloaded);
    EXPECT_EQ(page.InstallerPath(), Downloads() + "/zavro-setup-5.1.0.bin");
    EXPECT_EQ(page.DownloadFolder(), Downloads());
    EXPECT_EQ(ReadFile(page.InstallerPath()), std::string(200000, 'z'));
    EXPECT_EQ(page.DefsPath(), "");
    EXPECT_EQ(page.ErrorText(), "");
    // The bar moved during the transfer, reached the end of its span, and the next span starts at 25.
    ASSERT_FALSE(page.remaining().empty());
    // A last remaining value of 0 means the transfer covered its whole span.
    EXPECT_EQ(page.remaining().back(), 0.0);
    EXPECT_EQ(page.Base(), 25.0);
    // Checks the exact query the worker sends: vendor, language and version come from Settings(),
    // and the other fields are fixed.
    EXPECT_TRUE(
        m_service->AccessLogContains("package=Software&stage=0&vendor=OSTREL&language=en&userkey=&appversion="
                                     "5.0.0&requestorpackageversion=5.0.0&siteid=000&status=5"));
}

TEST_F(InstallStepsTest, DefinitionsPackageIsAskedForAsNotYetInstalled) {
    RecordingPage page;
    RunWorker(page, kInstallStepsDefinitions, Settings());
    // Definitions mode fills only the defs fields and leaves the next span at 65, unlike product
    // mode's 25.
    EXPECT_EQ(page.State(), kStateDefinitionsDownloaded);
    EXPECT_EQ(page.DefsPath(), Downloads() + "/defs-100.tqd");
    EXPECT_EQ(page.DefsFolder(), Downloads());
    EXPECT_EQ(page.InstallerPath(), "");
    EXPECT_EQ(page.Base(), 65.0);
    EXPECT_TRUE(m_service->AccessLogContains("package=ThreatDef"));
}

// Offering nothing newer still counts as success, but no path is set and no file is written.
TEST_F(InstallStepsTest, NothingNewerIsASuccessWithoutAPath) {
    RecordingPage page;
    RunWorker(page, kInstallStepsProduct, Settings("5.1.0"));
    EXPECT_EQ(page.State(), kStateProductDownloaded);
    EXPECT_EQ(page.InstallerPath(), "");
    EXPECT_EQ(page.DownloadFolder(), "");
    EXPECT_FALSE(std::filesystem::exists(Downloads() + "/zavro-setup-5.1.0.bin"));
}

TEST_F(InstallStepsTest, FailedDownloadHandsOverTheMessageForTheErrorPage) {
    // The service has nothing at this path, so every request gets 404.
    SetServiceAddress(m_service->Url("/missing/quorl.aspx"));
    // Created so the worker's records reach the sandbox log file that is read at the end.
    auto log = std::make_unique<CClientLoggerInit>();
    struct Case {
        int32_t mode;
        uint16_t language;  // of the thread that starts the worker
        uint32_t message;
    };
    // Saved so the language changed in the loop can be put back before later tests run.
    const uint16_t previous = platform::GetThreadUILanguage();
    // The third case repeats product mode in another language, so the message must follow the
    // language of the thread that started the worker.
    for (const Case& c : {Case{kInstallStepsProduct, 1033, 403}, Case{kInstallStepsDefinitions, 1033, 384},
                          Case{kInstallStepsProduct, 1031, 403}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " language " << c.language);
        platform::SetThreadUILanguage(c.language);
        RecordingPage page;
        RunWorker(page, c.mode, Settings());
        std::string expected, answered;
        // Loaded on the test thread while it holds c.language, so this is the text in the expected
        // language.
        ASSERT_TRUE(MfcHelper::LoadStringSafely(c.message, expected));
        // The message, then why in the same language: the service's answer to the request.
        ASSERT_TRUE(MfcHelper::LoadStringSafely(543, answered));
        // The placeholders take the status line and the request URL up to '?', where the query
        // starts.
        expected += "\n" + strings::FillPlaceholders(
                               answered, {"404 Not Found", m_service->Url("/missing/quorl.aspx?")});
        EXPECT_EQ(page.State(), kStateFailed);
        // rfind at position 0 is a prefix check: the error text must begin with the expected text,
        // and anything may follow.
        EXPECT_EQ(page.ErrorText().rfind(expected, 0), 0u) << page.ErrorText();
        EXPECT_EQ(page.InstallerPath(), "");
        EXPECT_EQ(page.DefsPath(), "");
    }
    platform::SetThreadUILanguage(previous);
    // The logger is destroyed before its file is read.
    log.reset();
    const std::string text = ReadLogText(SandboxLogFile(m_sandbox.root()));
    // Log records are tab-separated, with the method name between tabs; the HTTP record ends in
    // CRLF.
    for (const char* record : {"\tCInstallSteps::MIQUORLDownloadNow:\tIt has failed to download the latest "
                               "version of the software.",
                               "\tCInstallSteps::MIQUORLDownloadTDNow:\tIt has failed to download the latest "
                               "version of the threat "
                               "definitions.",
                               "\tCInstallSteps::MIQUORLDownloadNow:\tHTTP Error:404\r\n"}) {
        EXPECT_NE(text.find(record), std::string::npos) << record << "\n" << text;
    }
}

TEST_F(InstallStepsTest, ProxyIsUsedOnlyWhenAProxyServerWasGiven) {
    // The proxy requires these credentials, so the proxied run can only pass if the worker sends
    // them.
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    InstallStepsSettings settings = Settings();
    settings.proxyServer = proxy.Address();
    settings.proxyPort = std::to_string(proxy.Port());
    settings.proxyUserGiven = true;
    settings.proxyUser = "zavro";
    settings.proxyPassword = "s3cret";

    // Proxy details without the server flag: a direct request.
    RecordingPage direct;
    // proxyServerGiven is still unset, so the proxy log must not show the request.
    RunWorker(direct, kInstallStepsProduct, settings);
    EXPECT_EQ(direct.State(), kStateProductDownloaded);
    EXPECT_THAT(proxy.Log(), ::testing::Not(HasSubstr("quorl.aspx")));

    // Cleared so the proxied run has to download its own copy into a fresh folder.
    std::filesystem::remove_all(Downloads());
    // Only this flag differs from the direct run.
    settings.proxyServerGiven = true;
    RecordingPage proxied;
    RunWorker(proxied, kInstallStepsProduct, settings);
    EXPECT_EQ(proxied.State(), kStateProductDownloaded);
    EXPECT_EQ(proxied.InstallerPath(), Downloads() + "/zavro-setup-5.1.0.bin");
    EXPECT_THAT(proxy.Log(), HasSubstr("quorl.aspx"));

    // A port that is not a number is port 0: nothing can be reached.
    settings.proxyPort = "abc";
    RecordingPage badPort;
    RunWorker(badPort, kInstallStepsProduct, settings);
    // An unreachable proxy ends as a failed download, not a direct fallback.
    EXPECT_EQ(badPort.State(), kStateFailed);
}

// Another account (a real second one) made the download folder first, in a temporary folder
// everybody may use, to swap what root downloads there: nothing is downloaded into it.
TEST_F(InstallStepsTest, ADownloadFolderAnotherAccountMadeFirstIsNeverUsed) {
    // Without a usable second account the test is skipped, with the reason.
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    ::chmod(std::filesystem::path(m_sandbox.root()).parent_path().c_str(), 0755);
    ::chmod(m_temp.c_str(), 01777);
    // Runs as the other account. The chmod after mkdir makes the folder 0777 whatever that
    // account's umask is.
    ASSERT_TRUE(DoAs(*account, [&] {
        return ::mkdir(Downloads().c_str(), 0777) == 0 && ::chmod(Downloads().c_str(), 0777) == 0;
    }));
    // Each mode must fail with its bare message only, since the comparison below is exact and not
    // a prefix check.
    for (const auto& [mode, message] :
         {std::pair{kInstallStepsProduct, 403u}, {kInstallStepsDefinitions, 384u}}) {
        SCOPED_TRACE(mode);
        RecordingPage page;
        RunWorker(page, mode, Settings());
        std::string expected;
        ASSERT_TRUE(MfcHelper::LoadStringSafely(message, expected));
        EXPECT_EQ(page.State(), kStateFailed);
        EXPECT_EQ(page.ErrorText(), expected);
        EXPECT_EQ(page.InstallerPath(), "");
        EXPECT_EQ(page.DefsPath(), "");
    }
    // Neither mode left anything in the foreign folder.
    EXPECT_TRUE(std::filesystem::is_empty(Downloads()));
    // No package request reached the service, so the folder is checked before anything is asked
    // for.
    EXPECT_FALSE(m_service->AccessLogContains("package=")) << "nothing is even asked for";
}

// A page that cannot take the first result handed to it.
class PageFailingOnce : public RecordingPage {
public:
    // The first result is thrown away before RecordingPage records it. RunWorker's
    // single-hand-over check therefore means the worker handed over a second, failed result after
    // the exception.
    void HandOver(const InstallStepsResult& result) override {
        if (!m_failed) {
            m_failed = true;
            throw std::runtime_error("the page cannot take it");
        }
        RecordingPage::HandOver(result);
    }

private:
    bool m_failed = false;
};

// Whatever goes wrong on the worker's thread ends as a failed download the page learns of, never
// the whole process.
TEST_F(InstallStepsTest, AnErrorOnTheWorkersThreadEndsAsAFailedDownload) {
    // Both scenarios expect the product mode's failure message exactly, with nothing appended.
    std::string expected;
    ASSERT_TRUE(MfcHelper::LoadStringSafely(403, expected));
    {
        SCOPED_TRACE("the page fails to take the result");
        PageFailingOnce page;
        RunWorker(page, kInstallStepsProduct, Settings());
        EXPECT_EQ(page.State(), kStateFailed);
        EXPECT_EQ(page.ErrorText(), expected);
    }
    {
        SCOPED_TRACE("a download folder whose name the system refuses");
        // A single path component of 256 characters.
        m_sandbox.SetEnv("TEMP", "/" + std::string(256, 'x'));
        RecordingPage page;
        RunWorker(page, kInstallStepsProduct, Settings());
        EXPECT_EQ(page.State(), kStateFailed);
        EXPECT_EQ(page.ErrorText(), expected);
    }
}

// 404 gives the bare "HTTP Error:" form. For 12002 either the bare form or text starting "12002:"
// is accepted, but never one with a line break.
TEST(HttpStatusText, UsesTheHttpLayersTextOrTheBareStatus) {
    EXPECT_EQ(HttpStatusText(404), "HTTP Error:404");
    const std::string timeout = HttpStatusText(12002);
    EXPECT_TRUE(timeout == "HTTP Error:12002" || timeout.rfind("12002:", 0) == 0) << timeout;
    EXPECT_EQ(timeout.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zavro::test
