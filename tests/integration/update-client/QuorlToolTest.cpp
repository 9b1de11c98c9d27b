// quorl next-version and quorl download run as programs against the published service, as a
// support engineer would from the shell.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "UpdateClientFixture.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/SecondAccount.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using ToolRun = ProgramOutput;

// Fixture for tests that run the quorl program as a separate process; tests build arguments as
// With(command, Service(options)), so the command word comes first, then --url, then the test's
// own options.
class QuorlToolTest : public UpdateClientTest {
protected:
    // Runs build/bin/quorl with standard output and error kept apart.
    ToolRun Quorl(const std::vector<std::string>& arguments) {
        // argv[0] is the built program's path and the caller's arguments follow in order, so
        // Quorl({"--help"}) runs "<path> --help".
        std::vector<std::string> argv{BuildProgram("quorl")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Standard output and standard error come back as separate strings, so a test can require
        // that out holds only the printed result (a path or a version name) while progress and
        // failure text goes to err.
        return RunProgramSeparately(argv);
    }

    // Puts "--url <BaseUrl()>" before the given options: Service({"--folder", X}) yields {"--url",
    // base, "--folder", X}. The list is taken by value, so the caller's copy is left alone.
    std::vector<std::string> Service(std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"--url", BaseUrl()});
        return more;
    }
};

// Prepends the command word, so With("download", {"--folder", X}) gives {"download", "--folder",
// X}; wrapped around Service, the command stays ahead of --url.
std::vector<std::string> With(const char* command, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), command);
    return arguments;
}

TEST_F(QuorlToolTest, DownloadPrintsThePathOfTheVerifiedPackage) {
    // With no --requestor-version the service offers 5.1.0, as the first next-version case also
    // expects.
    const ToolRun run = Quorl(With("download", Service({"--folder", Downloads()})));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string path = Downloads() + "/zavro-setup-5.1.0.bin";
    // Standard output carries nothing but the path and a newline, so a shell can capture it
    // directly.
    EXPECT_EQ(run.out, path + "\n");
    // Compared byte for byte with the published package, not just checked for existence.
    EXPECT_TRUE(ReadFile(path) == PackageBytes("zavro-setup-5.1.0.bin"));
    // Progress goes to standard error, and its last line shows both counts equal to the full
    // package size.
    EXPECT_THAT(run.err, HasSubstr("200003 of 200003 bytes (100%)"));

    EXPECT_THAT(run.err, HasSubstr("quorl: downloaded version 5.1.0\n"));
}

// With no folder named, the package goes into a fresh folder of quorl's own below the temporary
// folder: what another account prepared there under the package's name neither stops the
// download nor receives it. Named as the download folder, the shared folder itself is refused to
// root.
TEST_F(QuorlToolTest, WithoutAFolderItDownloadsIntoAFreshFolderOfItsOwn) {
    // SecondAccount fills why when no other account can be used, and the test is then skipped
    // rather than failed.
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    const std::string shared = m_sandbox.SharedFolder("tmp");
    ASSERT_NE(shared, "");
    // The other account creates a directory under the exact name the package would take in the
    // shared folder, so a download written straight into the shared folder would run into it.
    ASSERT_TRUE(
        DoAs(*account, [&] { return ::mkdir((shared + "/zavro-setup-5.1.2.bin").c_str(), 0777) == 0; }));

    const ToolRun defaulted = Quorl(With("download", Service({"--requestor-version", "5.1.0"})));
    EXPECT_EQ(defaulted.exitCode, 0) << defaulted.err;
    // Only the first line of standard output is taken as the path.
    const std::filesystem::path path(defaulted.out.substr(0, defaulted.out.find('\n')));
    EXPECT_EQ(path.filename(), "zavro-setup-5.1.2.bin");
    // The file's grandparent is the shared temporary folder, and its parent is a new folder whose
    // name starts with quorl-download.
    EXPECT_EQ(path.parent_path().parent_path(), shared);
    EXPECT_THAT(path.parent_path().filename().string(), ::testing::StartsWith("quorl-download."));
    struct stat folder {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &folder), 0);
    // Only the owner may read, write or enter the new folder, and its owner is the effective user
    // running the test, not the other account.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_TRUE(ReadFile(path.string()) == PackageBytes("zavro-setup-5.1.2.bin"));

    // The refusal of the shared folder is checked only when the test runs as root; otherwise the
    // test ends here.
    if (::geteuid() != 0) return;
    const ToolRun refused =
        Quorl(With("download", Service({"--requestor-version", "5.1.0", "--folder", shared})));
    // Naming the shared folder itself ends with exit code 1, nothing on standard output, and a
    // reason that names the folder.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, HasSubstr("quorl: cause: the download folder " + shared +
                                       " is not safe for a process running as root"));
}

TEST_F(QuorlToolTest, AManifestWithoutSignatureFailsWithTheReason) {
    // Deleting the signature file beside the manifest makes the service answer the signature
    // request with 404.
    std::filesystem::remove(ManifestFile(411, "Software") + ".minisig");
    // Both commands must refuse the unsigned manifest with the same message, and neither may
    // report that there is nothing newer.
    for (const std::vector<std::string>& arguments :
         {With("download", Service({"--folder", Downloads()})), With("next-version", Service())}) {
        SCOPED_TRACE(arguments[0]);
        const ToolRun run = Quorl(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err,
                    HasSubstr("quorl: The update manifest (product 411, package Software) was refused: "
                              "the update service sent no signature for it (HTTP status 404). Nothing "
                              "was downloaded.\n"));
        EXPECT_THAT(run.err, Not(HasSubstr("no newer")));
    }
    // No attempt left any file behind, partial or complete.
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

TEST_F(QuorlToolTest, NextVersionPrintsTheVersionOrNothing) {
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    // Each case pairs options with the exact standard output: a package file name for the Software
    // package, a bare number for ThreatDef, and nothing at all when the requestor already has
    // 5.1.2, still with exit code 0.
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
    // Exit code 1 marks a failed request to the service; exit code 2 marks a command line rejected
    // before any request, such as a missing --url or an option of another command (--folder with
    // next-version).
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
    // Even the failed downloads into Downloads() left nothing there.
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

// Each kind of failure ends with its reason in words before the status line.
TEST_F(QuorlToolTest, EveryFailureSaysWhy) {
    ScriptedHttpServer host;
    ASSERT_TRUE(host.Start());
    ScriptedResponse redirect = ScriptedResponse::Status(302);
    redirect.headers.emplace_back("Location", "ftp://127.0.0.1/zavro-setup-5.1.2.bin");
    host.Script("/redirect/zavro-setup-5.1.2.bin", {redirect});
    // Announces 16384 bytes, then stops sending; with ZAVRO_HTTP_STALL_SECONDS set to 1 below, the
    // client gives up on the stalled transfer after a short wait.
    ScriptedResponse quiet = ScriptedResponse::Status(200);
    quiet.contentLength = 16384;
    quiet.stallAfterBody = true;
    host.Script("/quiet/zavro-setup-5.1.2.bin", {quiet});
    // Flipping one bit of the eighth byte keeps the length but breaks the digest the manifest
    // states.
    std::string changed = PackageBytes("zavro-setup-5.1.2.bin");
    changed[7] ^= 0x01;
    host.Script("/changed/zavro-setup-5.1.2.bin", {ScriptedResponse::Status(200, changed)});
    // Started only to obtain a free port and URL, then stopped, so connections to closedUrl are
    // refused.
    ScriptedHttpServer closed;
    ASSERT_TRUE(closed.Start());
    const std::string closedUrl = closed.Url("/QUORL/quorl.aspx");
    closed.Stop();
    m_sandbox.SetEnv("ZAVRO_HTTP_STALL_SECONDS", "1");

    struct Case {
        const char* name;
        std::string packageUrl;  // where the manifest sends the client for zavro-setup-5.1.2.bin
        std::vector<std::string> arguments;
        int exitCode;
        std::string reason;
    };
    const std::vector<std::string> download = {"download", "--requestor-version", "5.1.0", "--folder",
                                               Downloads()};
    // Unlike Service, this appends --url after the command's arguments, so "download" stays first.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), {"--url", BaseUrl()});
        return more;
    };
    const Case cases[] = {
        {"digest", host.Url("/changed/zavro-setup-5.1.2.bin"), with(download), 1, "MD5 didn't validate"},
        {"file name", host.Url("/pkg/.."), with(download), 1, "does not end in a plain file name"},
        {"version of a refused name", host.Url("/pkg/.."),
         with({"next-version", "--requestor-version", "5.1.0"}), 1, "it names no version"},
        {"time-out", host.Url("/quiet/zavro-setup-5.1.2.bin"), with(download), 1,
         "the server did not answer in time, or sent too slowly"},
        {"redirect", host.Url("/redirect/zavro-setup-5.1.2.bin"), with(download), 1,
         "a scheme that is not allowed"},
        {"closed port",
         "",
         {"download", "--url", closedUrl, "--folder", Downloads()},
         1,
         "could not connect to the server"},
        {"failed request names its url",
         "",
         {"download", "--url", closedUrl, "--folder", Downloads()},
         1,
         "Request for download url <" + closedUrl + "?product=411&"},
        {"service url scheme",
         "",
         {"download", "--url", "ftp://127.0.0.1/QUORL", "--folder", Downloads()},
         2,
         "--url takes an http:// or https:// URL"},
        {"fetch ftp", "", {"fetch", "ftp://127.0.0.1/x"}, 2, "only http:// and https:// URLs"},
        {"fetch file",
         "",
         {"fetch", "file:///etc/passwd", "--out", Downloads() + "/x"},
         2,
         "only http:// and https:// URLs"},
    };
    // Tracks the package URL the manifest currently holds; the two /pkg/.. cases share one
    // rewrite, and cases with an empty packageUrl keep whatever the previous case left.
    std::string pointedAt = PackageUrl(411, "Software", "zavro-setup-5.1.2.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.packageUrl.empty() && c.packageUrl != pointedAt) {
            const std::string manifest = ManifestFile(411, "Software");
            std::string text = ReadFile(manifest);
            const size_t at = text.find(pointedAt);
            ASSERT_NE(at, std::string::npos);
            // Replaces the first occurrence of the current URL with the case's URL; the assert
            // before it stops the test if the manifest no longer contains the expected URL.
            ASSERT_TRUE(WriteFile(manifest, text.replace(at, pointedAt.size(), c.packageUrl)));
            // Signing again keeps the rewritten manifest acceptable, so the failure comes from the
            // package URL rather than from a bad signature.
            ASSERT_TRUE(SignManifestFile(manifest));  // the publisher's own change
            pointedAt = c.packageUrl;
        }
        const ToolRun run = Quorl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.reason));
        // Only transfer failures (exit code 1) must end with the status line; usage errors (exit
        // code 2) are not checked for it.
        if (c.exitCode == 1) {
            EXPECT_THAT(run.err, HasSubstr("quorl: failed, status "));
        }
        EXPECT_THAT(run.out, IsEmpty());
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    }
}

// What the tools say on the terminal names this system's parts, not the calls of another one (the
// log keeps its records as they are).
TEST_F(QuorlToolTest, TerminalLinesAreAboutThisSystem) {
    ScriptedHttpServer closed;
    ASSERT_TRUE(closed.Start());
    const std::string closedUrl = closed.Url("/QUORL/quorl.aspx");
    closed.Stop();
    // Created up front so the threat-update cases fail on the connection or the engine, not on a
    // missing folder.
    const std::string definitions = m_sandbox.scratch() + "/definitions";
    std::filesystem::create_directories(definitions);
    // A copy of libquorl.so without the engine beside it, found first through LD_LIBRARY_PATH.
    const std::string lonely = QuorlLibraryWithoutEngine(m_sandbox.scratch() + "/lonely-lib");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
        std::vector<std::string> never;
        std::string libraryPath;
    };
    // Words that must not appear on standard error; the build-tree case uses its own list, with
    // "could not be loaded" in place of "threat defs", since there the engine must load.
    const std::vector<std::string> platformWords = {"WinHttp", "GetLastError", ".dll", "threat defs"};
    const Case cases[] = {
        {"fetch from a closed port",
         {"fetch", closedUrl},
         "could not connect to the server",
         platformWords,
         ""},
        // From the build tree the engine in build/lib is found: the update gets as far as the service,
        // and fails with the transfer's cause (never "nothing newer").
        {"threat update from the build tree",
         {"threat-update", "--url", closedUrl, "--definitions-folder", definitions, "--download-folder",
          Downloads()},
         "could not connect to the server",
         {"WinHttp", "GetLastError", ".dll", "could not be loaded"},
         ""},
        {"threat update without the engine",
         {"threat-update", "--url", closedUrl, "--definitions-folder", definitions, "--download-folder",
          Downloads()},
         "the definitions engine libtqte.so could not be loaded (",
         platformWords,
         lonely},
        {"firewall update from a closed port",
         {"firewall-update", "--url", closedUrl, "--folder", m_sandbox.scratch() + "/firewall",
          "--download-folder", Downloads()},
         "quorl: the firewall definitions could not be downloaded; nothing was applied",
         platformWords,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set only for the case that uses the copy without the engine and cleared for the others,
        // so no case inherits the previous case's library path.
        m_sandbox.SetEnv("LD_LIBRARY_PATH",
                         c.libraryPath.empty() ? std::nullopt : std::optional(c.libraryPath));
        const ToolRun run = Quorl(c.arguments);
        // Every case here is a failure and must exit with 1.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.says));
        for (const std::string& word : c.never) EXPECT_THAT(run.err, Not(HasSubstr(word)));
    }
}

TEST_F(QuorlToolTest, InterruptCancelsAndLeavesNothing) {
    ScriptedHttpServer host;
    ASSERT_TRUE(host.Start());
    // Sends the first 1000 bytes under a 16384-byte length and then stalls, so the download is
    // still in progress when the signal arrives.
    ScriptedResponse quiet =
        ScriptedResponse::Status(200, PackageBytes("zavro-setup-5.1.2.bin").substr(0, 1000));
    quiet.contentLength = 16384;
    quiet.stallAfterBody = true;
    host.Script("/quiet/zavro-setup-5.1.2.bin", {quiet});
    // The manifest's package URL for 5.1.0 now points at the stalling path.
    ReplacePackageUrl(411, "Software", "zavro-setup-5.1.2.bin", host.Url("/quiet/zavro-setup-5.1.2.bin"));

    const std::string output = m_sandbox.scratch() + "/quorl.out";
    ChildProcess quorl;
    ASSERT_TRUE(quorl.Start({BuildProgram("quorl"), "download", "--url", BaseUrl(), "--requestor-version",
                             "5.1.0", "--folder", Downloads()},
                            output));
    // Interrupted once the package is on its way.
    for (int i = 0; i < 500 && host.Requests().empty(); ++i) ::usleep(10000);
    // The loop above polls up to 500 times at 10 ms for the package request; this fails if none
    // came, and the 200 ms pause after it gives the body time to start arriving before SIGINT.
    ASSERT_FALSE(host.Requests().empty());
    ::usleep(200000);
    ::kill(quorl.pid(), SIGINT);
    // The interrupted download exits with 1, reports the cancel with its status, and leaves no
    // partial file in the folder.
    EXPECT_EQ(quorl.Wait(), 1);
    const std::string said = ReadFile(output);
    EXPECT_THAT(said, HasSubstr("quorl: cancelled"));
    EXPECT_THAT(said, HasSubstr("status 10200"));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

TEST_F(QuorlToolTest, ProxyOptionsReachTheProxy) {
    // The proxy demands these credentials, so the download succeeds only if --proxy-user and
    // --proxy-password are passed through to it.
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    const std::string address = proxy.Address() + ":" + std::to_string(proxy.Port());
    const ToolRun run =
        Quorl(With("download", Service({"--folder", Downloads(), "--proxy", address, "--proxy-user", "zavro",
                                        "--proxy-password", "s3cret", "--verbose"})));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Downloads() + "/zavro-setup-5.1.0.bin\n");
    // With --verbose the client's log lines reach standard error, showing that the proxy asked for
    // authentication and that the digest check passed.
    EXPECT_THAT(run.err, HasSubstr("The proxy requires authentication. Sending credentials."));
    EXPECT_THAT(run.err, HasSubstr("TRA ValidateMD5: Md5 of file validated."));
}

TEST_F(QuorlToolTest, HelpNamesEveryOptionWithItsDefault) {
    const ToolRun run = Quorl({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Each command, option and default must appear somewhere in the help text on standard output;
    // their order is not checked.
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
