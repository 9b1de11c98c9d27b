// What each tool's completion offers for a command line typed so far: subcommands, the options of
// that subcommand (each once), and values where they are a fixed set, files or folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "BashCompletion.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TestSandbox.h"

namespace zavro::test {
namespace {

struct Case {
    std::string line;                   // "@" stands for the fixture folder
    std::vector<std::string> expected;  // "@" likewise; any order
};

class CompletionTableTest : public ::testing::Test {
protected:
    // Installed once, outside any test's sandbox (whose temporary folder goes away with it).
    static void SetUpTestSuite() { Completions(); }

    void SetUp() override {
        // zavro-reg's completion asks the program on the PATH for subkeys: the build's, against
        // the sandbox's hives.
        m_sandbox.SetEnv("PATH", BuildDir() + "/bin:" + std::getenv("PATH"));
        for (const char* folder : {"packages", "site"}) m_fixture.Child(std::string(folder) + "/x");
        for (const char* file : {"catalog.ini", "defs.pkg", "service.xml"})
            ASSERT_TRUE(WriteFile(m_fixture.Child(file), "x"));
    }

    std::string Expand(const std::string& text) const {
        std::string expanded;
        for (const char c : text) expanded += c == '@' ? m_fixture.path() : std::string(1, c);
        return expanded;
    }

    void Check(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            const std::string line = Expand(c.line);
            SCOPED_TRACE(line);
            std::vector<std::string> expected;
            for (const std::string& word : c.expected) expected.push_back(Expand(word));
            EXPECT_EQ(Candidates(line), Sorted(expected));
        }
    }

    TestSandbox m_sandbox;
    TempFolder m_fixture{"zavro-completion-files"};
};

// Everything in the fixture folder, and its folders alone.
const std::vector<std::string> kAllFiles = {"@/catalog.ini", "@/defs.pkg", "@/packages", "@/service.xml",
                                            "@/site"};
const std::vector<std::string> kFolders = {"@/packages", "@/site"};

const std::vector<std::string> kRequestOptions = {"--url",      "--product", "--app-version", "--site-id",
                                                  "--status",   "--stage",   "--vendor",      "--package",
                                                  "--language", "--user-key"};
const std::vector<std::string> kProxyOptions = {"--proxy", "--proxy-user", "--proxy-password", "--verbose",
                                                "-v"};

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST_F(CompletionTableTest, Quorl) {
    Check({
        {"quorl ", {"fetch", "next-version", "download", "threat-update", "firewall-update"}},
        {"quorl f", {"fetch", "firewall-update"}},
        {"quorl -", {"--help", "-h"}},
        {"quorl bogus -", {}},
        // fetch's one word without a dash is the URL.
        {"quorl fetch ", {}},
        {"quorl fetch -", Join({"--out"}, kProxyOptions)},
        {"quorl fetch http://h/ --out @/", kAllFiles},
        {"quorl next-version ", Join(Join(kRequestOptions, {"--requestor-version"}), kProxyOptions)},
        // --verbose and -v are one option.
        {"quorl download --url http://h/ -v ",
         {"--product", "--app-version", "--site-id", "--status", "--stage", "--vendor", "--package",
          "--language", "--user-key", "--requestor-version", "--folder", "--proxy", "--proxy-user",
          "--proxy-password"}},
        {"quorl fetch http://h/ --verbose -", {"--out", "--proxy", "--proxy-user", "--proxy-password"}},
        {"quorl download --f", {"--folder"}},
        {"quorl download --folder @/", kFolders},
        // The definitions engine supplies the requestor version; the command refuses the option.
        {"quorl threat-update --re", {}},
        {"quorl threat-update --d", {"--definitions-folder", "--download-folder"}},
        {"quorl threat-update --f", {"--force-full"}},
        {"quorl threat-update --definitions-folder @/", kFolders},
        {"quorl firewall-update --f", {"--folder"}},
        {"quorl firewall-update --re", {"--requestor-version"}},
        {"quorl firewall-update --download-folder @/", kFolders},
        {"quorl next-version --package S", {"Software", "SoftwareInstaller"}},
        // Free values: nothing to offer.
        {"quorl next-version --url ", {}},
        {"quorl next-version --proxy-user ", {}},
        {"quorl next-version --stage ", {}},
    });
}

TEST_F(CompletionTableTest, QuorlPublish) {
    const std::vector<std::string> build = {"--packages", "--site",     "--base-url",     "--catalog",
                                            "--md5-case", "--sign-key", "--nothing-newer"};
    Check({
        {"quorl-publish ", {"build", "keygen", "resign"}},
        {"quorl-publish resign ", {"--site", "--sign-key"}},
        {"quorl-publish -", {"--help"}},
        {"quorl-publish build ", build},
        // Given options are not offered again, but --nothing-newer may be repeated.
        {"quorl-publish build --site @/site --nothing-newer 411/ThreatDef --md5-case lower ",
         {"--packages", "--base-url", "--catalog", "--sign-key", "--nothing-newer"}},
        {"quorl-publish build --packages @/", kFolders},
        {"quorl-publish build --site @/", kFolders},
        {"quorl-publish build --catalog @/", {"@/catalog.ini", "@/packages", "@/site"}},
        {"quorl-publish build --sign-key @/", kAllFiles},
        {"quorl-publish build --md5-case ", {"upper", "lower"}},
        {"quorl-publish build --base-url ", {}},
        {"quorl-publish build --nothing-newer ", {}},
        {"quorl-publish keygen ", {"--secret-key", "--public-key"}},
        {"quorl-publish keygen --secret-key @/k ", {"--public-key"}},
        {"quorl-publish keygen --public-key @/", kAllFiles},
        {"quorl-publish bogus -", {}},
    });
}

TEST_F(CompletionTableTest, Tqam) {
    Check({
        {"tqam ",
         {"status", "get-config", "set-config", "scan", "apply-defs", "enable-ap", "def-version",
          "defs-fresh", "reset-firewall", "install-folder"}},
        {"tqam s", {"scan", "set-config", "status"}},
        {"tqam -", {"--help", "-h"}},
        {"tqam get-config ", {"service", "scan", "software-update", "email"}},
        {"tqam get-config s", {"service", "scan", "software-update"}},
        {"tqam get-config scan ", {}},
        // The software-update configuration can be read, not stored.
        {"tqam set-config ", {"service", "scan", "email"}},
        {"tqam set-config scan @/", kAllFiles},
        {"tqam set-config scan @/service.xml ", {}},
        {"tqam apply-defs @/", kAllFiles},
        {"tqam apply-defs -", {"--timeout"}},
        {"tqam apply-defs --timeout ", {}},
        {"tqam apply-defs --timeout 30 @/", kAllFiles},
        {"tqam apply-defs @/defs.pkg -", {"--timeout"}},
        {"tqam apply-defs @/defs.pkg --timeout 30 -", {}},
        {"tqam apply-defs @/defs.pkg ", {}},
        {"tqam scan ", {"--timeout"}},
        {"tqam scan --timeout 30 ", {}},
        {"tqam status -", {}},
        {"tqam status ", {}},
    });
}

TEST_F(CompletionTableTest, ZavroReg) {
    const std::vector<std::string> types = {"REG_SZ",    "REG_EXPAND_SZ", "REG_DWORD",
                                            "REG_QWORD", "REG_BINARY",    "REG_MULTI_SZ"};
    // Keys are typed unquoted, so their backslash is doubled on the command line.
    Check({
        {"zavro-reg ", {"query", "add", "delete"}},
        {"zavro-reg /", {"/?"}},
        {"zavro-reg -", {"-?"}},
        {"zavro-reg query ", {R"(HKLM\\)", R"(HKCU\\)", R"(HKEY_LOCAL_MACHINE\\)", R"(HKEY_CURRENT_USER\\)"}},
        {"zavro-reg add HKEY_", {R"(HKEY_LOCAL_MACHINE\\)", R"(HKEY_CURRENT_USER\\)"}},
        {"zavro-reg delete HKLM", {R"(HKLM\\)"}},
        {R"(zavro-reg query HKLM\\Software\\Zavro)", {}},
        {R"(zavro-reg query HKLM\\Software )", {"/v", "/ve", "/s"}},
        {R"(zavro-reg add HKLM\\Software )", {"/v", "/ve", "/t", "/s", "/d", "/f"}},
        {R"(zavro-reg delete HKLM\\Software )", {"/v", "/ve", "/va", "/f"}},
        // Each option once; /v, /ve and /va exclude each other.
        {R"(zavro-reg delete HKLM\\Software /va /)", {"/f"}},
        {R"(zavro-reg add HKCU\\Software /v Name /t REG_SZ /)", {"/s", "/d", "/f"}},
        {R"(zavro-reg query HKLM\\Software /s /)", {"/v", "/ve"}},
        // Options start with / or - in any case; the operation is read in any case too.
        {R"(zavro-reg query HKLM\\Software -)", {"-v", "-ve", "-s"}},
        {R"(zavro-reg add HKLM\\Software -f /)", {"/v", "/ve", "/t", "/s", "/d"}},
        {R"(zavro-reg ADD HKLM\\Software /T REG_SZ /V)", {"/V", "/VE"}},
        {R"(zavro-reg Delete HKLM\\Software -VE /)", {"/f"}},
        {R"(zavro-reg add HKLM\\Software /t )", types},
        {R"(zavro-reg add HKLM\\Software /t reg_d)", {"REG_DWORD"}},
        {R"(zavro-reg add HKLM\\Software /v )", {}},
        {R"(zavro-reg add HKLM\\Software /d )", {}},
        // /s of add takes the separator; /s of query takes nothing.
        {R"(zavro-reg add HKLM\\Software /s )", {}},
        {R"(zavro-reg query HKLM\\Software /s )", {"/v", "/ve"}},
        {R"(zavro-reg bogus HKLM\\Software /)", {}},
    });
}

// A key root is only the start of the key: the cursor stays on the word.
TEST_F(CompletionTableTest, KeyRootLeavesTheCursorOnTheKey) {
    ASSERT_EQ(Completions().problem(), "");
    const Completion completion = Completions().Complete("zavro-reg query HKC");
    EXPECT_EQ(completion.candidates, std::vector<std::string>{R"(HKCU\\)"});
    EXPECT_NE(std::find(completion.options.begin(), completion.options.end(), "-o nospace"),
              completion.options.end());
}

TEST_F(CompletionTableTest, ZavroRegKeysBelowTheTypedKey) {
    for (const char* key :
         {R"(HKLM\Software\Zavro\Setup)", R"(HKLM\Software\Zavro\My Key)", R"(HKLM\Software\Other)"}) {
        const ProgramOutput added = RunProgramSeparately({BuildProgram("zavro-reg"), "add", key, "/f"});
        ASSERT_EQ(added.exitCode, 0) << key << "\n" << added.err;
    }
    Check({
        {R"(zavro-reg query HKLM\\)", {R"(HKLM\\Software)"}},
        {R"(zavro-reg delete HKEY_LOCAL_MACHINE\\Software\\)",
         {R"(HKEY_LOCAL_MACHINE\\Software\\Other)", R"(HKEY_LOCAL_MACHINE\\Software\\Zavro)"}},
        {R"(zavro-reg add HKLM\\Software\\Z)", {R"(HKLM\\Software\\Zavro)"}},
        // A blank in a name is escaped, as typed; the key keeps the case it was typed in.
        {R"(zavro-reg query hklm\\software\\zavro\\)",
         {R"(hklm\\software\\zavro\\My\ Key)", R"(hklm\\software\\zavro\\Setup)"}},
        {R"(zavro-reg query HKCU\\)", {}},
        {R"(zavro-reg query HKLM\\Missing\\)", {}},
        {R"(zavro-reg query HKLM\\Software\\Zavro\\Setup\\)", {}},
    });

    // What is offered names the key when the shell reads it.
    const std::vector<std::string> offered = Candidates(R"(zavro-reg query HKLM\\Software\\Zavro\\M)");
    ASSERT_EQ(offered.size(), 1u);
    const ProgramOutput query =
        RunProgramSeparately({FindProgram("bash"), "-c", "zavro-reg query " + offered[0]});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_NE(query.out.find(R"(HKEY_LOCAL_MACHINE\Software\Zavro\My Key)"), std::string::npos) << query.out;
}

}  // namespace
}  // namespace zavro::test
