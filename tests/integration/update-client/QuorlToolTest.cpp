// quorl next-version and quorl download run as programs against the published service, as a
// support engineer would from the shell.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UpdateClientFixture.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

using ToolRun = ProgramOutput;

class QuorlToolTest : public UpdateClientTest {
protected:
    // Runs build/bin/quorl with standard output and error kept apart.
    ToolRun Quorl(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{BuildProgram("quorl")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgramSeparately(argv);
    }

    std::vector<std::string> Service(std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"--url", BaseUrl()});
        return more;
    }
};

std::vector<std::string> With(const char* command, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), command);
    return arguments;
}

TEST_F(QuorlToolTest, DownloadPrintsThePathOfTheVerifiedPackage) {
    const ToolRun run = Quorl(With("download", Service({"--folder", Downloads()})));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string path = Downloads() + "/zavro-setup-5.1.0.bin";
    EXPECT_EQ(run.out, path + "\n");
    EXPECT_TRUE(ReadFile(path) == PackageBytes("zavro-setup-5.1.0.bin"));
    EXPECT_THAT(run.err, HasSubstr("200003 of 200003 bytes (100%)"));

    // The temporary folder when no folder is named.
    const ToolRun defaulted = Quorl(With("download", Service({"--requestor-version", "5.1.0"})));
    EXPECT_EQ(defaulted.exitCode, 0) << defaulted.err;
    EXPECT_EQ(defaulted.out, m_sandbox.root() + "/tmp/zavro-setup-5.1.2.bin\n");
}

TEST_F(QuorlToolTest, NextVersionPrintsTheVersionOrNothing) {
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {{}, "zavro-setup-5.1.0.bin\n"},
        {{"--requestor-version", "5.1.0"}, "zavro-setup-5.1.2.bin\n"},
        {{"--package", "ThreatDef", "--requestor-version", "100"}, "101\n"},
        {{"--requestor-version", "5.1.2"}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = Quorl(With("next-version", Service(c.options)));
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(QuorlToolTest, FailuresAndBadUsage) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {With("download", Service({"--product", "999", "--folder", Downloads()})), 1,
         "quorl: failed, status 404"},
        {With("next-version", Service({"--product", "999"})), 1, "quorl: failed, status 404"},
        {With("download", {"--folder", Downloads()}), 2, "--url is required"},
        {With("next-version", Service({"--stage", "two"})), 2, "--stage takes a whole number"},
        {With("next-version", Service({"--proxy", "127.0.0.1"})), 2, "--proxy takes HOST:PORT"},
        {With("next-version", Service({"--proxy-user", "zavro"})), 2, "need --proxy"},
        {With("next-version", Service({"--folder", Downloads()})), 2, "unknown option --folder"},
        {With("download", Service({"--folder", Downloads() + "/missing"})), 2, "does not exist"},
        {With("download", Service({"--vendor"})), 2, "needs a value"},
        {{"upload"}, 2, "unknown command"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Quorl(c.arguments);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.out, IsEmpty());
    }
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

TEST_F(QuorlToolTest, ProxyOptionsReachTheProxy) {
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    const std::string address = proxy.Address() + ":" + std::to_string(proxy.Port());
    const ToolRun run =
        Quorl(With("download", Service({"--folder", Downloads(), "--proxy", address, "--proxy-user", "zavro",
                                        "--proxy-password", "s3cret", "--verbose"})));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Downloads() + "/zavro-setup-5.1.0.bin\n");
    EXPECT_THAT(run.err, HasSubstr("The proxy requires authentication. Sending credentials."));
    EXPECT_THAT(run.err, HasSubstr("TRA ValidateMD5: Md5 of file validated."));
}

TEST_F(QuorlToolTest, HelpNamesEveryOptionWithItsDefault) {
    const ToolRun run = Quorl({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* text : {"next-version",
                             "download",
                             "fetch",
                             "--url",
                             "--product N",
                             "default 411",
                             "--app-version",
                             "--site-id",
                             "default 000",
                             "--status",
                             "--stage",
                             "--vendor",
                             "default Caldorn",
                             "--package",
                             "default Software",
                             "--language",
                             "default EN",
                             "--user-key",
                             "--requestor-version",
                             "default 5.0.0",
                             "--folder",
                             "--proxy HOST:PORT",
                             "--proxy-user",
                             "--proxy-password",
                             "--verbose"}) {
        EXPECT_THAT(run.out, HasSubstr(text));
    }
}

}  // namespace
}  // namespace zavro::test
