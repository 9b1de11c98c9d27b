// The quorl tool's fetch command, run as a program: directly and through tinyproxy with and
// without credentials.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "HttpTestSupport.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;

// SetUp fails at once if the quorl program is not built. Otherwise it serves a manifest and a
// 500000-byte package from nginx for the tool to fetch.
class QuorlFetchToolTest : public HttpTest {
protected:
    void SetUp() override {
        m_quorl = BuildProgram("quorl");
        ASSERT_TRUE(FileExists(m_quorl)) << m_quorl << " is not built";
        ASSERT_TRUE(WriteFile(m_content.Child("www/manifest.xml"), "<QuorlManifest/>"));
        ASSERT_TRUE(WriteFile(m_content.Child("www/package.bin"), PatternBytes(500000)));
        ASSERT_TRUE(m_nginx.Start()) << m_nginx.Error();
    }

    // Exit status and everything the tool wrote (standard output and error together).
    std::pair<int, std::string> Run(std::vector<std::string> arguments) {
        // The program path and the "fetch" command go in front of the caller's arguments, so the
        // tests pass only the URL and its options.
        arguments.insert(arguments.begin(), {m_quorl, "fetch"});
        const std::string output = m_sandbox.scratch() + "/quorl-output.txt";
        // The old output file is removed so that the text returned can only come from this run.
        std::remove(output.c_str());
        // Standard output and standard error both land in the one file, which is read back whole.
        const int status = RunProgram(arguments, output);
        return {status, ReadFile(output)};
    }

    std::string m_quorl;
    TempFolder m_content{"zavro-www"};
    NginxServer m_nginx{m_content.path() + "/www"};
};

TEST_F(QuorlFetchToolTest, DirectTextAndFile) {
    auto [textStatus, textOutput] = Run({m_nginx.Url("/manifest.xml")});
    EXPECT_EQ(textStatus, 0);
    EXPECT_THAT(textOutput, HasSubstr("<QuorlManifest/>"));
    EXPECT_THAT(textOutput, HasSubstr("success, status 200"));

    // With --out the body goes to a file, and the tool's output is expected to report the byte
    // count of 500000 rather than the body.
    auto [fileStatus, fileOutput] = Run({m_nginx.Url("/package.bin"), "--out", DownloadPath()});
    EXPECT_EQ(fileStatus, 0) << fileOutput;
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath()), PatternBytes(500000)));
    EXPECT_THAT(fileOutput, HasSubstr("500000 bytes"));

    auto [missingStatus, missingOutput] = Run({m_nginx.Url("/missing.xml")});
    // A 404 must give a nonzero exit status as well as the status in the text.
    EXPECT_NE(missingStatus, 0);
    EXPECT_THAT(missingOutput, HasSubstr("failed, status 404"));
}

TEST_F(QuorlFetchToolTest, ThroughTinyproxy) {
    TinyproxyServer open;
    // The guarded proxy accepts only zavro/s3cret, and the open one demands nothing.
    TinyproxyServer guarded(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(open.Start()) << open.Error();
    ASSERT_TRUE(guarded.Start()) << guarded.Error();
    // The tool is given the proxy as host:port, with no scheme.
    const std::string openProxy = "127.0.0.1:" + std::to_string(open.Port());
    const std::string guardedProxy = "127.0.0.1:" + std::to_string(guarded.Port());

    auto [openStatus, openOutput] = Run({m_nginx.Url("/manifest.xml"), "--proxy", openProxy});
    EXPECT_EQ(openStatus, 0) << openOutput;
    EXPECT_THAT(openOutput, HasSubstr("<QuorlManifest/>"));

    // This is the only run that passes --verbose, and the only one whose output is checked for the
    // layer's proxy-authentication record.
    auto [authStatus, authOutput] =
        Run({m_nginx.Url("/package.bin"), "--out", DownloadPath(), "--proxy", guardedProxy, "--proxy-user",
             "zavro", "--proxy-password", "s3cret", "--verbose"});
    EXPECT_EQ(authStatus, 0) << authOutput;
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath()), PatternBytes(500000)));
    EXPECT_THAT(authOutput, HasSubstr("The proxy requires authentication. Sending credentials."));

    // Without --proxy-user or --proxy-password, the guarded proxy's 401 ends the fetch. Its log
    // naming manifest.xml shows that the request did reach it.
    auto [deniedStatus, deniedOutput] = Run({m_nginx.Url("/manifest.xml"), "--proxy", guardedProxy});
    EXPECT_NE(deniedStatus, 0);
    EXPECT_THAT(deniedOutput, HasSubstr("failed, status 401"));
    EXPECT_THAT(guarded.Log(), HasSubstr("manifest.xml"));
}

}  // namespace
}  // namespace zavro::test
