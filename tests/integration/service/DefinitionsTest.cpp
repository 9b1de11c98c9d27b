// Applying a definitions package through tqamd and the scripted engine, with the merge events.

#include <gmock/gmock.h>

#include <filesystem>

#include "ServiceFixture.h"
#include "platform/ErrorCodes.h"
#include "service/ClientUtils.h"
#include "service/SinkCoupler.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

using namespace zavro::platform;

// A definitions event sink that keeps each merge event as (status, count, index), counts
// configuration changes and pre-update questions, and answers the question with "hold back" only
// when `holdBack` is set.
struct MergeRecorder : CTQThreatDefinitionsEventsSinkImpl {
    std::vector<std::array<int32_t, 3>> events;  // status, count, index
    int configChanges = 0;
    int asked = 0;
    bool holdBack = false;
    // The first argument is not recorded.
    void ThreatDefMergeCB(int32_t, int32_t status, int32_t count, int32_t index) override {
        events.push_back({status, count, index});
    }
    void ThreatDefinitionsConfigChangeCB() override { ++configChanges; }
    void ThreatDefinitionsPreUpdateCB(bool* flag) override {
        ++asked;
        if (holdBack) *flag = true;
    }
    // -1 means "not finished": no events yet, or the last one still has status 0 (progress); e.g.
    // after {0,3,3} it is -1, after {2,0,0} it is 2.
    int32_t FinalStatus() const { return events.empty() || events.back()[0] == 0 ? -1 : events.back()[0]; }
};

class DefinitionsTest : public ServiceTest {
protected:
    std::string Package() {
        // Rewrites the same scratch file on each call and returns its path.
        const std::string path = m_sandbox.scratch() + "/defs.pkg";
        WriteFile(path, "package");
        return path;
    }
    // Applies a package and waits for the final merge event (and, after a completed merge, the
    // configuration change that follows it).
    int32_t Apply(MergeRecorder& recorder) {
        CDefsSinkCoupler coupler;
        EXPECT_TRUE(coupler.Advise(&recorder));
        EXPECT_TRUE(ClientUtils::ApplyThreatUpdate(Package().c_str()));
        // Progress events carry status 0, so waiting for a non-zero final status waits past all of
        // them.
        PumpUntil([&] { return recorder.FinalStatus() != -1; });
        // Only a completed merge (status 2) is followed by a configuration change, so only then is
        // that second wait made.
        if (recorder.FinalStatus() == 2) PumpUntil([&] { return recorder.configChanges > 0; });
        return recorder.FinalStatus();
    }
};

TEST_F(DefinitionsTest, AnAppliedPackageReportsProgressThenCompletion) {
    // With version 10 and three steps the engine reports indices 1 to 3 of count 3, then
    // completion {2,0,0}, and the local version becomes 11.
    m_sandbox.SetEnv(kEngineVersion, "10");
    m_sandbox.SetEnv(kEngineSteps, "3");
    StartService();
    CServerConnectionInstance connection;
    MergeRecorder recorder;
    EXPECT_EQ(Apply(recorder), 2);
    EXPECT_THAT(recorder.events,
                ::testing::ElementsAre(std::array<int32_t, 3>{0, 3, 1}, std::array<int32_t, 3>{0, 3, 2},
                                       std::array<int32_t, 3>{0, 3, 3}, std::array<int32_t, 3>{2, 0, 0}));
    EXPECT_EQ(recorder.asked, 1);
    EXPECT_EQ(recorder.configChanges, 1);
    std::string version, date;
    ASSERT_TRUE(ClientUtils::GetLocalDefVersion(version, date));
    EXPECT_EQ(version, "11");
    EXPECT_FALSE(date.empty());
}

TEST_F(DefinitionsTest, EachEndOfAMergeHasItsStatus) {
    struct Case {
        const char* errorCode;
        const char* newVersion;
        int32_t status;
    } cases[] = {{"0", "10", 3}, {"1", nullptr, 1}, {"2", nullptr, 6}, {"5", nullptr, 99}};
    m_sandbox.SetEnv(kEngineVersion, "10");
    StartService();
    CServerConnectionInstance connection;
    for (const Case& c : cases) {
        // Faults are cleared and the service killed and restarted so it starts with this case's
        // engine settings; the cases without a new version pass nullopt.
        SetFaults("");
        m_service->Kill();
        m_sandbox.SetEnv(kEngineErrorCode, c.errorCode);
        m_sandbox.SetEnv(kEngineNewVersion,
                         c.newVersion ? std::optional<std::string>(c.newVersion) : std::nullopt);
        StartService();
        // The restart ended the old connection, so the shared instance is reconnected before
        // applying.
        connection.SynchronizeOurConnectionState(false);
        MergeRecorder recorder;
        EXPECT_EQ(Apply(recorder), c.status) << "engine error " << c.errorCode;
    }
}

TEST_F(DefinitionsTest, AClientCanHoldTheUpdateBack) {
    StartService();
    CServerConnectionInstance connection;
    MergeRecorder recorder;
    recorder.holdBack = true;
    // The pre-update answer of true ends the merge with status 1, and the engine's call log must
    // show no "apply".
    EXPECT_EQ(Apply(recorder), 1);
    EXPECT_EQ(ReadFile(m_sandbox.scratch() + "/engine-calls").find("apply"), std::string::npos)
        << "the engine was never asked";
}

TEST_F(DefinitionsTest, WithoutAnEngineTheMergeFailsClearly) {
    // Without the engine library the merge ends with 99, the version reads "0", and the last call
    // error names the missing library.
    std::filesystem::remove(InstallFolder() + "/libtqte.so");
    StartService();
    CServerConnectionInstance connection;
    MergeRecorder recorder;
    EXPECT_EQ(Apply(recorder), 99);
    std::string version = "x", date;
    EXPECT_FALSE(ClientUtils::GetLocalDefVersion(version, date));
    EXPECT_EQ(version, "0");
    EXPECT_NE(LastServiceCallError().detail.find("libtqte.so"), std::string::npos)
        << LastServiceCallError().detail;
}

TEST_F(DefinitionsTest, AMissingPackageIsRefusedAtOnce) {
    StartService();
    CServerConnectionInstance connection;
    EXPECT_FALSE(ClientUtils::ApplyThreatUpdate((m_sandbox.scratch() + "/no-such.pkg").c_str()));
    // A missing package is refused by the call itself with a file-not-found HRESULT, before any
    // merge event.
    EXPECT_EQ(LastServiceCallError().hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(DefinitionsTest, ThePreUpdateAnswerFollowsTheImplementation) {
    CTQThreatDefinitionsEventsSinkDelegate* sink = nullptr;
    CServerConnectionInstance connection;
    ASSERT_EQ(CTQThreatDefinitionsEventsSinkDelegate::CreateInstance(&sink), S_OK);
    // This reference is balanced by the Release at the end.
    sink->AddRef();
    // A null out-pointer is refused with E_POINTER even before any implementation is set.
    EXPECT_EQ(sink->raw_ThreatDefinitionsPreUpdateCB(nullptr), E_POINTER);
    MergeRecorder silent;
    sink->m_pImpl = &silent;
    bool flag = false;
    // An implementation that does not hold back leaves the flag as it was, here false.
    EXPECT_EQ(sink->raw_ThreatDefinitionsPreUpdateCB(&flag), S_OK);
    EXPECT_FALSE(flag);
    MergeRecorder holding;
    holding.holdBack = true;
    sink->m_pImpl = &holding;
    EXPECT_EQ(sink->raw_ThreatDefinitionsPreUpdateCB(&flag), S_OK);
    EXPECT_TRUE(flag);
    sink->Release();
}

TEST_F(DefinitionsTest, AServiceThatDiesInTheMiddleOfAMergeIsNoticed) {
    // Twenty steps of 200 ms keep the merge running long enough for the service to exit during it.
    m_sandbox.SetEnv(kEngineSteps, "20");
    m_sandbox.SetEnv(kEngineStepDelayMs, "200");
    StartService("exit-during:merge");
    CServerConnectionInstance connection;
    MergeRecorder recorder;
    CDefsSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::ApplyThreatUpdate(Package().c_str()));
    // The first event shows the merge has started before the service goes away.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_TRUE(PumpUntil(
        [&] {
            // Each poll synchronises, since losing the service is only noticed by a synchronise.
            connection.SynchronizeOurConnectionState(false);
            return !connection.IsConnected();
        },
        std::chrono::seconds(10)));
    // Only progress events arrived, so there is no final status.
    EXPECT_EQ(recorder.FinalStatus(), -1);
}

}  // namespace
}  // namespace zavro::test
