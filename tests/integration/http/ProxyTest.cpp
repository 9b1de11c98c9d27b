// Requests through a proxy: real tinyproxy with and without basic authentication (plain and
// https through CONNECT to a real nginx), and our scripted server as a proxy that keeps asking.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/SecondAccount.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The same exact message is checked in both directions: it must appear on every 407 failure and be
// absent after a successful retry.
constexpr const char* kAuthFailed = "Authentication to proxy server failed, exiting.";

// This builds settings with the enabled flag set to true and the port held as a string. User and
// password default to empty, which is how the tests express "no credentials".
InternetProxySettings ProxyAt(const std::string& address, uint16_t port, std::string user = {},
                              std::string password = {}) {
    return {true, address, std::to_string(port), std::move(user), std::move(password)};
}

class RealProxyTest : public HttpTest {
protected:
    // SSL_CERT_FILE is pointed at nginx's certificate so the TLS URLs verify. The direct-https
    // test later clears or replaces this variable.
    void SetUp() override {
        ASSERT_TRUE(WriteFile(m_content.Child("www/package.bin"), PatternBytes(300000)));
        ASSERT_TRUE(WriteFile(m_content.Child("www/manifest.xml"), "<manifest/>"));
        ASSERT_TRUE(m_nginx.Start()) << m_nginx.Error();
        m_sandbox.SetEnv("SSL_CERT_FILE", m_nginx.CertificateFile());
    }

    TempFolder m_content{"zavro-www"};
    NginxServer m_nginx{m_content.path() + "/www", true};
};

struct ProxyCase {
    const char* name;
    bool proxyDemandsAuth;
    const char* user;
    const char* password;
    bool secure;
    bool ok;
    uint32_t status;
};

// Each case starts its own tinyproxy, so one proxy's log and its auth setting cannot leak into
// another case. A guarded proxy always accepts zavro/s3cret, and the case decides what the client
// sends.
TEST_F(RealProxyTest, TinyproxyTable) {
    const ProxyCase cases[] = {
        {"open_proxy", false, "", "", false, true, 200},
        {"open_proxy_https", false, "", "", true, true, 200},
        {"auth_right_credentials", true, "zavro", "s3cret", false, true, 200},
        {"auth_right_credentials_https", true, "zavro", "s3cret", true, true, 200},
        // tinyproxy answers wrong credentials with 401, which ends the request like any other status.
        {"auth_wrong_password", true, "zavro", "wrong", false, false, 401},
        {"auth_wrong_password_https", true, "zavro", "wrong", true, false, 401},
        {"auth_no_credentials", true, "", "", false, false, 401},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TinyproxyServer proxy(c.proxyDemandsAuth ? std::optional<ProxyCredentials>({"zavro", "s3cret"})
                                                 : std::nullopt);
        ASSERT_TRUE(proxy.Start()) << proxy.Error();
        const InternetProxySettings settings = ProxyAt(proxy.Address(), proxy.Port(), c.user, c.password);
        const std::string url = c.secure ? m_nginx.TlsUrl("/package.bin") : m_nginx.Url("/package.bin");
        const FetchOutcome outcome = Fetch(url, FetchMode::File, &settings);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.status, c.status);
        if (c.ok) {
            // This checks both that the transfer succeeded and that the bytes arrived whole
            // through the proxy: 300000 bytes, plain or over a CONNECT tunnel.
            EXPECT_TRUE(SameBytes(outcome.file, PatternBytes(300000)));
        } else {
            // The layer is expected to answer the proxy's first demand by sending credentials in
            // every failing case, even the empty ones. The 401 that follows then ends the request.
            EXPECT_THAT(
                Messages(outcome.records),
                Contains("Received HTTP_STATUS_PROXY_AUTH_REQ response to WinHttpQueryHeaders. The proxy "
                         "requires authentication. Sending credentials."));
        }
        // The proxy really carried the request: its log names the connection it made.
        EXPECT_THAT(proxy.Log(), ::testing::HasSubstr("127.0.0.1"));
    }
}

// There are three steps. First, with the certificate configured, the request succeeds. Second,
// with SSL_CERT_FILE unset, it fails with status 0 and the recorded error. Third, the same
// certificate copied into a folder given to a second account must not be accepted.
TEST_F(RealProxyTest, HttpsDirectlyTrustsConfiguredCertificateOnly) {
    const FetchOutcome trusted = Fetch(m_nginx.TlsUrl("/manifest.xml"), FetchMode::Text);
    EXPECT_TRUE(trusted.ok);
    EXPECT_EQ(trusted.text, "<manifest/>");

    m_sandbox.SetEnv("SSL_CERT_FILE", std::nullopt);
    const FetchOutcome untrusted = Fetch(m_nginx.TlsUrl("/manifest.xml"), FetchMode::Text);
    EXPECT_FALSE(untrusted.ok);
    EXPECT_EQ(untrusted.status, 0u);
    EXPECT_THAT(Messages(untrusted.records),
                Contains("A WinHttp* call returned an error, GetLastError returned [12175]."));

    // The same certificate in a file another account may change vouches for nothing to root.
    const auto account = SecondAccount();
    // The last step needs a second account; without one the test stops here, having already
    // checked the first two steps.
    if (!account) return;
    const std::string theirs = m_content.Child("theirs/certificate.pem");
    ASSERT_TRUE(WriteFile(theirs, ReadFile(m_nginx.CertificateFile())));
    ASSERT_TRUE(GiveTo(*account, m_content.Child("theirs"), true));
    m_sandbox.SetEnv("SSL_CERT_FILE", theirs);
    EXPECT_FALSE(Fetch(m_nginx.TlsUrl("/manifest.xml"), FetchMode::Text).ok);
}

class ScriptedProxyTest : public HttpTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_proxy.Start()); }
    ScriptedHttpServer m_proxy;
};

// Every way a 407 ends: asked twice, no settings, disabled settings; for plain requests and for
// https tunnels. Exactly two requests reach the proxy each time.
TEST_F(ScriptedProxyTest, ProxyAuthenticationFailuresTable) {
    // scriptKey is the key the scripted proxy answers on: the path "/q" for plain requests, or
    // "CONNECT" when an https URL makes the client open a tunnel.
    struct Case {
        const char* name;
        bool settingsGiven;
        bool enabled;
        const char* url;
        const char* scriptKey;
        bool credentialsOnSecond;
        const char* extraRecord;
    };
    const Case cases[] = {
        {"enabled_asked_twice", true, true, "http://update.invalid/q", "/q", true, nullptr},
        {"enabled_asked_twice_https", true, true, "https://update.invalid/q", "CONNECT", true, nullptr},
        {"no_settings", false, false, nullptr, "/q", false, nullptr},
        {"disabled_settings", true, false, nullptr, "/q", false,
         "Proxy server requested authentication and the Proxy is not enabled in the configuration settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer proxy;
        ASSERT_TRUE(proxy.Start());
        // Only ProxyAuthRequired is scripted for the key, yet each case expects two requests. The
        // layer sends one retry, and that retry is answered with 407 as well.
        proxy.Script(c.scriptKey, {ScriptedResponse::ProxyAuthRequired()});
        InternetProxySettings settings = ProxyAt(proxy.Address(), proxy.Port(), "zavro", "s3cret");
        // Only the enabled flag varies here. The address and credentials stay set, so the disabled
        // case shows that credentials are not used while the proxy is off.
        settings.Enabled = c.enabled;
        // Without an enabled proxy the request goes straight to the server that answers 407.
        const std::string url = c.url ? c.url : proxy.Url("/q");
        const FetchOutcome outcome = Fetch(url, FetchMode::Text, c.settingsGiven ? &settings : nullptr);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, 407u);
        EXPECT_THAT(Messages(outcome.records), Contains(kAuthFailed));
        if (c.extraRecord) {
            EXPECT_THAT(Messages(outcome.records), Contains(c.extraRecord));
        }
        const auto requests = proxy.Requests();
        // Exactly two requests are expected. The first never carries Proxy-Authorization. The
        // second carries it only when enabled settings were given, and is otherwise the same
        // request sent again.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].HasHeader("Proxy-Authorization"));
        if (c.credentialsOnSecond) {
            EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic emF2cm86czNjcmV0");  // zavro:s3cret
        } else {
            EXPECT_FALSE(requests[1].HasHeader("Proxy-Authorization"));
        }
        if (std::string(c.scriptKey) == "CONNECT") {
            EXPECT_EQ(requests[0].method, "CONNECT");
            // The tunnel target names host and port; 443 is the https default, since the URL gives
            // no port.
            EXPECT_EQ(requests[0].target, "update.invalid:443");
        }
    }
}

// The first answer demands credentials and the second succeeds. The retried request must carry the
// absolute URL with its query, which is the form a plain-http proxy is sent.
TEST_F(ScriptedProxyTest, ProxyAnswersAfterCredentialsWithAbsoluteUrl) {
    m_proxy.Script("/q", {ScriptedResponse::ProxyAuthRequired(), ScriptedResponse::Status(200, "answer")});
    const InternetProxySettings settings = ProxyAt(m_proxy.Address(), m_proxy.Port(), "zavro", "s3cret");
    const FetchOutcome outcome = Fetch("http://update.invalid/q?x=1", FetchMode::Text, &settings);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, "answer");
    const auto requests = m_proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "http://update.invalid/q?x=1");
    EXPECT_THAT(Messages(outcome.records), Not(Contains(kAuthFailed)));
}

// A 407 that offers no authentication scheme gets no retry. Only one request reaches the server,
// and the layer logs the scheme query's error.
TEST_F(ScriptedProxyTest, AuthenticationDemandWithoutSchemeFailsAtOnce) {
    m_proxy.Script("/q", {ScriptedResponse::Status(407, "no scheme offered")});
    const InternetProxySettings settings = ProxyAt(m_proxy.Address(), m_proxy.Port(), "zavro", "s3cret");
    const FetchOutcome outcome = Fetch("http://update.invalid/q", FetchMode::Text, &settings);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 407u);
    EXPECT_EQ(m_proxy.Requests().size(), 1u);
    EXPECT_THAT(Messages(outcome.records), Contains("GetLastError = [12150] calling WinHttpQueryAuthSchemes "
                                                    "during Proxy Authentication processing."));
}

}  // namespace
}  // namespace zavro::test
