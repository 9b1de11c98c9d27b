// The threat update's passes with the scripted engine (the libtqte.so beside this program):
// how many passes run, what the engine is asked, the retry with a full update, cancels, and
// the final state the caller is told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DefinitionsFixture.h"
#include "platform/Utf.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedHttpServer.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUpToDate = "Have the latest version of threat defs. No updates needed.";

// Product 411 lists the chain 0 -> 100 -> 101 -> 102 in ascending order, product 412 its two
// links the other way round, so that one pass reaches only the next link.
std::vector<PublishedFile> Chain() {
    auto file = [](std::string name, int product, int version, int min, bool incremental) {
        return PublishedFile{name,
                             "product = " + std::to_string(product) + "\npackage = ThreatDef\nversion = " +
                                 std::to_string(version) + "\nmin-version = " + std::to_string(min) +
                                 "\nkind = " + (incremental ? "incremental" : "full") + "\n",
                             "definitions " + name};
    };
    return {file("defs-100.bin", 411, 100, 0, false), file("defs-101.bin", 411, 101, 100, true),
            file("defs-102.bin", 411, 102, 101, true), file("rev-102.bin", 412, 102, 101, true),
            file("rev-101.bin", 412, 101, 100, true)};
}

class ThreatUpdateTest : public DefinitionsTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_script);
        // The engine keeps its version in m_script/CatID.vdx and follows the packages' names.
        m_sandbox.SetEnv(kEngineDefinitions, m_script);
        m_sandbox.SetEnv(kEngineCalls, m_script + "/calls");
        m_sandbox.SetEnv(kEngineVersion, "fail");
        m_sandbox.SetEnv(kEngineNewVersion, "file-name");
        Serve(Chain());
    }

    // The engine starts at this version (empty: its version query fails) and answers its applies
    // with these error codes, one per apply, the last one repeating: 0 applies, 1 reports corrupt
    // definitions, 2 a failed copy.
    void Script(const std::string& version, const std::string& errorCodes = "0") {
        std::filesystem::remove(Catalog());
        if (!version.empty()) {
            ASSERT_TRUE(WriteFile(Catalog(), version + "\n"));
        }
        m_sandbox.SetEnv(kEngineErrorCode, errorCodes);
    }
    std::string Catalog() const { return m_script + "/CatID.vdx"; }
    std::vector<std::string> EngineCalls() const {
        std::vector<std::string> calls;
        std::istringstream lines(ReadFile(m_script + "/calls"));
        for (std::string line; std::getline(lines, line);) {
            // The download folder is the same for every file; the names tell the story.
            for (size_t at; (at = line.find(Downloads() + "/")) != std::string::npos;) {
                line.erase(at, Downloads().size() + 1);
            }
            calls.push_back(line);
        }
        return calls;
    }
    bool Logged(const std::string& message) const { return HasMessage(m_log.Records(), message); }
    // The record that blames the download, whatever its error code.
    bool BlamedTheDownload() const {
        for (const LogRecord& record : m_log.Records())
            if (record.message.starts_with("Download process didn't finish successfully")) return true;
        return false;
    }

    std::string m_script = m_sandbox.scratch() + "/engine";
};

TEST_F(ThreatUpdateTest, UpToDateDefinitionsNeedOnePass) {
    Script("102");
    const UpdateOutcome outcome = ThreatUpdateCall(411);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_NO_UPDATE);
    EXPECT_THAT(EngineCalls(), ElementsAre("version"));
    EXPECT_TRUE(Logged(kUpToDate));
    EXPECT_TRUE(Logged("Current Threat Definitions version 102."));
}

TEST_F(ThreatUpdateTest, PassesRunUntilNothingNewerIsOffered) {
    Script("100");
    const UpdateOutcome outcome = ThreatUpdateCall(412);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_SUCCEEDED);
    EXPECT_THAT(EngineCalls(),
                ElementsAre("version", "apply rev-101.bin", "version", "apply rev-102.bin", "version"));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    EXPECT_EQ(ReadFile(Catalog()), "102\n");
}

TEST_F(ThreatUpdateTest, CorruptDefinitionsAreRetriedOnceWithAFullUpdate) {
    struct Case {
        std::string errorCodes;
        int32_t result;
        int32_t finalState;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // The full pass fails too: the caller hears of the failure.
        {"1,1",
         0,
         QUORL_STATE_UPDATE_FAILED,
         {"version", "apply defs-102.bin", "apply defs-100.bin|defs-101.bin|defs-102.bin"}},
        // The full pass repairs the definitions.
        {"1,0",
         1,
         QUORL_STATE_SUCCEEDED,
         {"version", "apply defs-102.bin", "apply defs-100.bin|defs-101.bin|defs-102.bin", "version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCodes);
        std::filesystem::remove(m_script + "/calls");
        Script("101", c.errorCodes);
        const UpdateOutcome outcome = ThreatUpdateCall(411);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.progress.FinalState(), c.finalState);
        EXPECT_THAT(EngineCalls(), ::testing::ElementsAreArray(c.calls));
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        EXPECT_TRUE(Logged("Definitions are corrupt; attempt to refresh definitions."));
        EXPECT_TRUE(Logged("ErrorMessage=<scripted engine failure>"));
        EXPECT_TRUE(Logged("Forcing full update so using version -1."));
        // The failure reached the service, with the version of the failed pass.
        EXPECT_TRUE(m_service.AccessLogContains("requestorpackageversion=101&siteid=000&status=&OS="));
        EXPECT_TRUE(m_service.AccessLogContains("updateResult=scripted%20engine%20failure"));
    }
    EXPECT_TRUE(
        Logged("Apply of Threat Definitions failed. We tried to force a full update and it appears that it "
               "failed too.  "
               "Returning failure, the user may need to clean out the definitions folder and update again."));
}

TEST_F(ThreatUpdateTest, ACopyFailureIsNotRetried) {
    Script("101", "2");
    const UpdateOutcome outcome = ThreatUpdateCall(411);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_UPDATE_FAILED);
    EXPECT_THAT(EngineCalls(), ElementsAre("version", "apply defs-102.bin"));
    EXPECT_TRUE(Logged("Definitions copy failed.  User may need to restart service to recover."));
    EXPECT_TRUE(Logged(
        "Apply of Threat Definitions failed. But it isn't a failure that a full update would correct."));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    // The download went well: the engine failed.
    EXPECT_FALSE(BlamedTheDownload());
}

TEST_F(ThreatUpdateTest, CancelsEndTheUpdate) {
    // Refused before the engine applies: the downloads go, nothing is applied.
    Script("100");
    UpdateOutcome refused = ThreatUpdateCall(411, 0, 1);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.status, 200u);
    EXPECT_EQ(refused.progress.FinalState(), QUORL_STATE_FAILED);
    EXPECT_THAT(EngineCalls(), ElementsAre("version"));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    EXPECT_FALSE(BlamedTheDownload());  // a cancel is no failed download

    // Refused while the engine applies: the engine stops, the pass counts, no further pass.
    std::filesystem::remove(m_script + "/calls");
    UpdateOutcome stopped = ThreatUpdateCall(412, 0, 2);
    EXPECT_EQ(stopped.result, 1);
    EXPECT_EQ(stopped.progress.FinalState(), QUORL_STATE_SUCCEEDED);
    EXPECT_THAT(EngineCalls(), ElementsAre("version", "apply rev-101.bin"));
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
}

TEST_F(ThreatUpdateTest, OnlyTheLowByteOfTheForceFullFlagCounts) {
    Script("102");
    EXPECT_EQ(ThreatUpdateCall(411, 0x100).progress.FinalState(), QUORL_STATE_NO_UPDATE);
    EXPECT_THAT(EngineCalls(), ElementsAre("version"));

    std::filesystem::remove(m_script + "/calls");
    const UpdateOutcome forced = ThreatUpdateCall(411, 0x101);
    EXPECT_EQ(forced.result, 1);
    EXPECT_EQ(forced.progress.FinalState(), QUORL_STATE_SUCCEEDED);
    EXPECT_THAT(EngineCalls(), ElementsAre("apply defs-100.bin|defs-101.bin|defs-102.bin", "version"));
    EXPECT_TRUE(Logged("Forcing full update so using version -1."));
}

TEST_F(ThreatUpdateTest, NothingIsRequestedWithoutAnEngineVersionOrAFolder) {
    struct Case {
        const char* what;
        std::string version;
        std::string folder;
        std::string message;
    };
    const Case cases[] = {
        {"no version", "", "Definitions",
         "Could not get the version of the current threat definitions. Updates will not be applied."},
        {"no folder", "100", "", "No Folder passed for Threat Definitions. Updates will not be applied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(c.version);
        const UpdateOutcome outcome = ThreatUpdateCall(411, 0, 0, c.folder);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_UPDATE_FAILED);
        EXPECT_TRUE(Logged(c.message));
    }
    // Without a status output, or with nothing but null texts, nothing is asked either.
    std::filesystem::remove(m_script + "/calls");
    EXPECT_EQ(ThreatUpdate(nullptr, 411, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              0);
    uint32_t status = 5;
    EXPECT_EQ(FirewallUpdate(nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 411, nullptr, nullptr,
                             nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(ThreatUpdate(nullptr, 411, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &status, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(status, 0u);
    EXPECT_THAT(EngineCalls(), IsEmpty());
    EXPECT_FALSE(m_service.AccessLogContains("package=ThreatDef"));
}

// "Nothing newer" only when the service said so in a signed answer. A service that does not
// answer, a package that fails its digests or a download folder others can change fails the
// update, with its cause; links of the chain before a failed one are still applied.
TEST_F(ThreatUpdateTest, AnUpdateThatDidNotHappenIsAFailureWithItsCause) {
    ScriptedHttpServer unavailable;
    ASSERT_TRUE(unavailable.Start());
    ScriptedResponse busy = ScriptedResponse::Status(503);
    busy.headers.emplace_back("Retry-After", "120");
    unavailable.Script("*", {busy});
    auto tamper = [&](const std::string& name) {
        const std::string served = m_site + "/packages/411/ThreatDef/" + name;
        ASSERT_TRUE(std::filesystem::remove(served));  // a new file: the packages folder keeps its own
        ASSERT_TRUE(WriteFile(served, "tampered on the way"));
    };
    const std::string shared = m_sandbox.scratch() + "/shared";

    struct Case {
        const char* name;
        std::function<void()> spoil;
        int32_t kind;
        std::string cause;
        std::string versionAfter;
    };
    const Case cases[] = {
        {"the service answers 503", [&] { m_baseUrl = unavailable.Url("/QUORL/quorl.aspx"); },
         QUORL_FAILURE_HTTP_STATUS, "", "100\n"},
        {"the first link fails its digest", [&] { tamper("defs-101.bin"); }, QUORL_FAILURE_PACKAGE_REFUSED,
         "MD5 digest", "100\n"},
        {"the last link fails its digest", [&] { tamper("defs-102.bin"); }, QUORL_FAILURE_PACKAGE_REFUSED,
         "MD5 digest", "101\n"},
        {"a download folder every account can write",
         [&] {
             std::filesystem::create_directories(shared);
             ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
             m_downloads = shared;
         },
         QUORL_FAILURE_LOCAL_FILE, "not safe for a process running as root", "100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == QUORL_FAILURE_LOCAL_FILE && ::geteuid() != 0) continue;  // a rule for root
        Republish(Chain());
        m_baseUrl.clear();
        m_downloads.clear();
        Script("100");
        c.spoil();
        const UpdateOutcome outcome = ThreatUpdateCall(411);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.progress.FinalState(), QUORL_STATE_UPDATE_FAILED);
        EXPECT_EQ(outcome.failure.kind, c.kind) << outcome.FailureText();
        EXPECT_THAT(outcome.FailureText(), ::testing::HasSubstr(c.cause));
        EXPECT_EQ(ReadFile(Catalog()), c.versionAfter);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        if (c.kind == QUORL_FAILURE_HTTP_STATUS) {
            EXPECT_EQ(outcome.failure.httpStatus, 503u);
            EXPECT_EQ(outcome.failure.retryAfterSeconds, 120u);
        }
    }
}

TEST_F(ThreatUpdateTest, ThroughAProxyWithCredentials) {
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    Script("100", "1,0");
    const std::u16string url = platform::Utf8ToUtf16(BaseUrl()),
                         downloads = platform::Utf8ToUtf16(Downloads()),
                         host = platform::Utf8ToUtf16(proxy.Address());
    UpdateProgressRecorder progress;
    uint32_t status = 0;
    const int32_t result = ThreatUpdateViaProxy(host.c_str(), proxy.Port(), 1, nullptr, u"zavro", u"s3cret",
                                                url.c_str(), 411, u"5.0.0", u"000", u"", 0, u"Caldorn",
                                                u"ThreatDef", u"EN", u"", downloads.c_str(), u"Definitions",
                                                &status, 0, &UpdateProgressRecorder::Callback, &progress);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(progress.FinalState(), QUORL_STATE_SUCCEEDED);
    EXPECT_THAT(EngineCalls(), ElementsAre("version", "apply defs-101.bin|defs-102.bin",
                                           "apply defs-100.bin|defs-101.bin|defs-102.bin", "version"));
    // The manifests, the packages and the failure report all went through the proxy.
    const std::string log = proxy.Log();
    EXPECT_THAT(log, ::testing::HasSubstr("getmanifest=1"));
    EXPECT_THAT(log, ::testing::HasSubstr("defs-100.bin"));
    EXPECT_THAT(log, ::testing::HasSubstr("updateResult="));
}

}  // namespace
}  // namespace zavro::test
