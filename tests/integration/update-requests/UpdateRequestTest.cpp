// The update client's query, machine probes and status report, against our registry in a
// sandbox and a scripted service (directly and through a real tinyproxy).

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Registry.h"
#include "support/RecordedLog.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestSandbox.h"
#include "support/TinyproxyServer.h"
#include "update/HelperCB.h"
#include "update/MachineProbes.h"
#include "update/QuorlLog.h"
#include "update/ReportUpdateStatus.h"
#include "update/WebRequest.h"

namespace zavro::test {
namespace {

using namespace zavro::update;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;

QuorlRequestParameters SampleParameters(const std::string& baseUrl = "http://quorl.invalid/q") {
    return {baseUrl, 411, "5.0.0", "site7", "ok", 2, "Ostrel", "Software", "en", "KEY-1", "5.0.0.1"};
}

// curl_easy_unescape with a null handle decodes every %XX. The length comes from its out
// parameter, so embedded NUL bytes survive. The buffer it allocates has to be released with
// curl_free.
std::string UrlDecode(const std::string& text) {
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &length);
    std::string out(decoded, static_cast<size_t>(length));
    curl_free(decoded);
    return out;
}

// The machine probes keep their results for the whole process. Resetting them in both SetUp and
// TearDown lets each test see the registry and files it set up itself. The logging callback is
// installed at the start and removed at the end, so records are collected only while a test of
// this fixture runs.
class UpdateRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachineProbeCaches();
        InstallQuorlLoggingCallback(&LogCollector::Callback);
    }
    void TearDown() override {
        InstallQuorlLoggingCallback(nullptr);
        ResetMachineProbeCaches();
    }
    // CSDVersion is written only when a value is given, so a call with the product name alone sets
    // no service pack.
    void SetCurrentVersion(const std::string& productName, const std::string& csdVersion = {}) {
        platform::RegistryKey key;
        ASSERT_EQ(platform::RegistryKey::Create(platform::RegistryHive::LocalMachine,
                                                "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", key),
                  0u);
        ASSERT_EQ(key.SetString("ProductName", productName), 0u);
        if (!csdVersion.empty()) {
            ASSERT_EQ(key.SetString("CSDVersion", csdVersion), 0u);
        }
    }

    TestSandbox m_sandbox;
    LogCollector m_log;
};

// The OS name is passed already encoded and the service pack as a number; the manifest flag only
// appends &getmanifest=1 after every other parameter.
TEST(WebRequestFormat, BothFormatsInTheirOrder) {
    const QuorlRequestParameters p = SampleParameters();
    const std::string common =
        "http://quorl.invalid/q?product=411&package=Software&stage=2&vendor=Ostrel&language=en&userkey=KEY-1"
        "&appversion=5.0.0&requestorpackageversion=5.0.0.1&siteid=site7&status=ok&OS=Windows%20XP&SP=3";
    EXPECT_EQ(FormatWebRequest(p, "Windows%20XP", 3, false), common);
    EXPECT_EQ(FormatWebRequest(p, "Windows%20XP", 3, true), common + "&getmanifest=1");
}

// Taken together, the cases show the rule. A leading "Microsoft" and the whitespace after it are
// removed, trailing whitespace is trimmed, and inner spaces become %20. A name without that exact
// prefix comes back unchanged, and the prefix alone leaves an empty name.
TEST(OSNameRule, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Microsoft Windows XP", "Windows%20XP"},
        {"Microsoft\t Windows 7 Ultimate  ", "Windows%207%20Ultimate"},
        {"Windows 10 Pro", "Windows 10 Pro"},        // no prefix: unchanged, spaces kept
        {"microsoft Windows", "microsoft Windows"},  // the prefix is case-sensitive
        {"Microsoft", ""},
        {"Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux 12 (bookworm)"},
    };
    for (const auto& [productName, expected] : cases)
        EXPECT_EQ(OSNameFromProductName(productName), expected) << productName;
}

TEST_F(UpdateRequestTest, QueryCarriesRegistryNameAndServicePackAndIsLogged) {
    // "Service Pack 3" comes out in the query as SP=3.
    SetCurrentVersion("Microsoft Windows XP", "Service Pack 3");
    std::string query;
    ConstructWebRequest(SampleParameters(), query, kWebRequestChars, false);
    EXPECT_THAT(query, EndsWith("&OS=Windows%20XP&SP=3"));
    ConstructWebRequest(SampleParameters(), query, kWebRequestChars, true);
    EXPECT_THAT(query, EndsWith("&OS=Windows%20XP&SP=3&getmanifest=1"));
    // The last record belongs to the second call, since its message is compared with the query
    // that call produced.
    const auto records = m_log.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, 2);
    EXPECT_EQ(records.back().system, "QuorlDownload");
    EXPECT_EQ(records.back().context, "ConstructWebRequest");
    EXPECT_EQ(records.back().message, "QUORL web request URL: " + query);
}

TEST_F(UpdateRequestTest, WithoutRegistryNameTheSystemPrettyNameIsUsed) {
    // os-release is written under the sandbox root. PRETTY_NAME is chosen over NAME, and its
    // spaces come back as %20 even though OSNameFromProductName leaves this name unchanged, while
    // "/" and the parentheses stay. With no registry name, the service pack is 0.
    const std::string osRelease = m_sandbox.root() + "/etc/os-release";
    std::filesystem::create_directories(m_sandbox.root() + "/etc");
    ASSERT_TRUE(
        WriteFile(osRelease, "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"));
    EXPECT_EQ(GetOSName(), "Debian%20GNU/Linux%2012%20(bookworm)");
    EXPECT_EQ(GetServicePack(), 0);
    // Worked out once per process: a registry name that appears later changes nothing.
    SetCurrentVersion("Microsoft Windows XP", "Service Pack 3");
    EXPECT_EQ(GetOSName(), "Debian%20GNU/Linux%2012%20(bookworm)");
    EXPECT_EQ(GetServicePack(), 0);
}

TEST_F(UpdateRequestTest, LongQueryIsCutToTheBuffer) {
    QuorlRequestParameters p = SampleParameters();
    // A 2000-character user key pushes the query far past kWebRequestChars, so the text is cut to
    // kWebRequestChars - 1 characters, leaving room for a terminator. The expected text is built
    // from GetOSName and GetServicePack, so it holds on any host.
    p.UserKey = std::string(2000, 'k');
    std::string query;
    ConstructWebRequest(p, query, kWebRequestChars, true);
    EXPECT_EQ(query.size(), kWebRequestChars - 1);
    EXPECT_EQ(query,
              FormatWebRequest(p, GetOSName(), GetServicePack(), true).substr(0, kWebRequestChars - 1));
}

// Each test gets a scripted service on which /q answers 200 with "thanks"; a test may script a
// different answer before reporting.
class ReportUpdateStatusTest : public UpdateRequestTest {
protected:
    void SetUp() override {
        UpdateRequestTest::SetUp();
        ASSERT_TRUE(m_service.Start());
        m_service.Script("/q", {ScriptedResponse::Status(200, "thanks")});
    }
    // 14 is the length of "&updateResult=", and everything after it is taken, so the parameter is
    // expected to come last in the query. The two bracketed strings tell a missing request apart
    // from a missing parameter.
    std::string ReceivedResult() const {
        const auto requests = m_service.Requests();
        if (requests.empty()) return "<no request>";
        const std::string& query = requests.back().query;
        const size_t key = query.find("&updateResult=");
        return key == std::string::npos ? "<no updateResult>" : query.substr(key + 14);
    }
    ScriptedHttpServer m_service;
};

TEST_F(ReportUpdateStatusTest, ErrorTextReachesTheServiceIntact) {
    // The first message is split into two literals because a hex escape takes every following hex
    // digit; without the split, the "b" and "e" of "ber" would join the last escape. Between them,
    // the messages hold a space, "&", "=", "#", "%", "+", "/", "?" and an empty text.
    const char* messages[] = {
        "engine failed: code=5 & retry #2 at 100% \xC3\xBC"
        "ber",
        "",
        "a+b/c?d",
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(ReportUpdateStatus(SampleParameters(m_service.Url("/q")), message, nullptr));
        const std::string received = ReceivedResult();
        // None of these characters may survive raw, or they would change how the query splits into
        // parameters.
        EXPECT_EQ(received.find_first_of(" &=#"), std::string::npos) << received;
        EXPECT_EQ(UrlDecode(received), message);
        // SP=0 because no registry name was set, and updateResult follows it directly.
        EXPECT_THAT(m_service.Requests().back().query, HasSubstr("&SP=0&updateResult="));
    }
    EXPECT_THAT(Messages(m_log.Records()),
                Contains(HasSubstr("Posted updateResult URL <" + m_service.Url("/q?product=411"))));
}

TEST_F(ReportUpdateStatusTest, OverlongErrorTextIsLoggedWholeAndSentCutAtACharacter) {
    // 340 + 3 x 225 = 1015 encoded characters; the euro sign (9 more) no longer fits in 1023.
    const std::string message = std::string(340, 'x') + std::string(225, ' ') +
                                "\xE2\x82\xAC"
                                "end";
    EXPECT_TRUE(ReportUpdateStatus(SampleParameters(m_service.Url("/q")), message, nullptr));
    const std::string received = ReceivedResult();
    EXPECT_LE(received.size(), 1023u);
    // The cut falls before the whole three-byte character, so the decoded text is exactly the
    // first 565 bytes with no partial character, and the call still reports success.
    EXPECT_EQ(UrlDecode(received), message.substr(0, 340 + 225));
    // The log line holds the message uncut, as it was given.
    EXPECT_THAT(Messages(m_log.Records()),
                Contains("Error encoding the URL to send to QUORL orignal update failed error message was <" +
                         message + ">."));
}

TEST_F(ReportUpdateStatusTest, FailedReportIsLoggedWithStatus) {
    // Replaces the /q script with a bare 503. ReportUpdateStatus answers false and logs at level 1
    // with the sent query and the status code.
    m_service.Script("/q", {ScriptedResponse::Status(503)});
    EXPECT_FALSE(ReportUpdateStatus(SampleParameters(m_service.Url("/q")), "boom", nullptr));
    const auto records = m_log.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, 1);
    EXPECT_THAT(records.back().message, HasSubstr("&updateResult=boom> to QUORL failed. ErrorCode [503]"));
    // The HTTP layer's records arrive through the same callback, URLs with single "%" again.
    EXPECT_THAT(Messages(records), Contains(HasSubstr("TQPostURLReadResult Request URL is (" +
                                                      m_service.Url("/q?product=411"))));
}

TEST_F(ReportUpdateStatusTest, ProxyArgumentsEntryGoesThroughTheProxy) {
    // The proxy is started with these credentials, and the same user and password go into the
    // arguments. The request path in the proxy's log shows that the report went through the proxy.
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    const ProxyArguments arguments{proxy.Address(), proxy.Port(), 1, "ignored", "zavro", "s3cret"};
    EXPECT_TRUE(ReportUpdateStatus(arguments, SampleParameters(m_service.Url("/q")), "via proxy"));
    EXPECT_EQ(UrlDecode(ReceivedResult()), "via proxy");
    EXPECT_THAT(proxy.Log(), HasSubstr("/q?product=411"));
}

// With no callback installed, QuorlLog drops the record; the inner collector only checks that
// nothing arrived. The EXPECT_EQ below shows that InstallQuorlLoggingCallback returns the callback
// just installed, not the null one before it.
TEST(QuorlLogging, NothingIsLoggedWithoutCallbackAndPercentPairsCollapse) {
    InstallQuorlLoggingCallback(nullptr);
    {
        LogCollector log;
        QuorlLog(2, kQuorlLogSystem, "Test", "dropped %d", 1);
        EXPECT_TRUE(log.Records().empty());
    }
    LogCollector log;
    EXPECT_EQ(InstallQuorlLoggingCallback(&LogCollector::Callback), &LogCollector::Callback);
    CHelperCB helper;
    // The format is applied first, and then doubled percent signs in the result collapse: the
    // argument "a%%20b" becomes "a%20b", while the lone "%d" inside an argument stays as it is.
    helper.LogMessage(2, "TQAMInternetAccess", "TQInternetAccess", "URL <%s> %s", "a%%20b", "100%d");
    // The callback is removed before the records are read, so nothing more is added to them.
    InstallQuorlLoggingCallback(nullptr);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "URL <a%20b> 100%d");
    EXPECT_EQ(log.Records()[0].system, "TQAMInternetAccess");
}

}  // namespace
}  // namespace zavro::test
