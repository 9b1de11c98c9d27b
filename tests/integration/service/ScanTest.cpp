// Scan events through the sink coupler: advised, unadvised, a throwing implementation, the scan
// tqamd really runs, a service that dies in the middle of it, and one whose scan is stuck.

#include <gmock/gmock.h>

#include <filesystem>
#include <stdexcept>

#include "ServiceFixture.h"
#include "service/ClientUtils.h"
#include "service/SinkCoupler.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

// Records every event the coupler delivers, so tests can check order, counts and the final summary
// between pumps of the event loop.
struct ScanRecorder : CTQScanControlEventsSinkImpl {
    std::vector<int32_t> states;
    std::vector<bool> flags;
    int details = 0;
    int configChanges = 0;
    // Copy of the last extended details event, sized to that callback's 19 values; tests read
    // slots 0, 1 and 3.
    int32_t summary[19] = {};
    // When set, each state is recorded before the throw, so states still counts every delivery.
    bool throwOnState = false;

    void ScanProgressStateCB(int32_t state, bool flag) override {
        states.push_back(state);
        flags.push_back(flag);
        if (throwOnState) throw std::runtime_error("sink failure");
    }
    void ScanProgressDetailsCB(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t) override {
        ++details;
    }
    void ScanProgressDetailsCB_Ex(const int32_t (&values)[19]) override {
        std::copy(values, values + 19, summary);
    }
    void ScanControlConfigChangeCB() override { ++configChanges; }
    // An empty list means no state has arrived yet; otherwise the scan is over once the last state
    // is 107 or 10.
    bool Finished() const { return !states.empty() && (states.back() == 107 || states.back() == 10); }
};

TEST_F(ServiceTest, EventsReachTheImplementationOnlyWhileAdvised) {
    StartService();
    CServerConnectionInstance connection;
    // never is not advised to any coupler, so it should see nothing while advised does.
    ScanRecorder advised, never;
    CScanSinkCoupler coupler, idle;
    TqXmlScanConfig::CScanConfig scan;
    ASSERT_TRUE(ClientUtils::GetScanProperties(scan));

    ASSERT_TRUE(coupler.Advise(&advised));
    ASSERT_TRUE(coupler.Advise(nullptr)) << "advising again re-uses the implementation";
    ASSERT_TRUE(ClientUtils::SetScanProperties(scan));
    EXPECT_TRUE(PumpUntil([&] { return advised.configChanges == 1; }));
    // Pumping a while after the first event catches any duplicate delivery.
    Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(advised.configChanges, 1) << "one sink, one event";
    EXPECT_EQ(never.configChanges, 0);

    ASSERT_TRUE(coupler.Unadvise());
    // A second config change is given 500 ms to arrive, and must not reach the recorder after
    // Unadvise.
    ASSERT_TRUE(ClientUtils::SetScanProperties(scan));
    Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(advised.configChanges, 1) << "nothing after Unadvise";
    EXPECT_FALSE(coupler.Unadvise()) << "a second Unadvise has nothing to end";
}

TEST_F(ServiceTest, AnAdviseWithoutTheServiceHappensWhenTheServiceComes) {
    CServerConnectionInstance connection;
    ScanRecorder recorder;
    {
        CScanSinkCoupler coupler;
        // No service is running yet, so Advise fails and logs the reason exactly once.
        EXPECT_FALSE(coupler.Advise(&recorder));
        EXPECT_EQ(CountMessage("There is no connection to the TQAM service.  Not advising."), 1);
        StartService();
        // Synchronizing the connection state makes the coupler see the service that just started
        // and advise again.
        connection.SynchronizeOurConnectionState(false);
        EXPECT_TRUE(coupler.IsAdvised()) << "advised again when the connection came up";
        TqXmlScanConfig::CScanConfig scan;
        ASSERT_TRUE(ClientUtils::GetScanProperties(scan));
        ASSERT_TRUE(ClientUtils::SetScanProperties(scan));
        EXPECT_TRUE(PumpUntil([&] { return recorder.configChanges == 1; }));
    }
    EXPECT_EQ(CountMessage("Successfully unsubscribed from ServerConnection state changes."), 1);
}

// An implementation that ends the advise from inside an event: the sink object outlives the
// event it is delivering, and nothing reaches the implementation afterwards.
TEST_F(ServiceTest, UnadvisingFromInsideAnEventIsSafe) {
    StartService();
    CServerConnectionInstance connection;
    CScanSinkCoupler coupler;
    struct Quitter : ScanRecorder {
        CScanSinkCoupler* coupler = nullptr;
        void ScanProgressStateCB(int32_t state, bool flag) override {
            ScanRecorder::ScanProgressStateCB(state, flag);
            // Unadvises during the very first state event, so the test can check that only that
            // one event was recorded.
            coupler->Unadvise();
        }
    } recorder;
    recorder.coupler = &coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty(); }));
    // A second of pumping gives any further state or details event time to arrive, had Unadvise
    // not stopped them.
    Pump(std::chrono::milliseconds(1000));
    EXPECT_EQ(recorder.states.size(), 1u);
    EXPECT_EQ(recorder.details, 0);
    EXPECT_FALSE(coupler.IsAdvised());
}

TEST_F(ServiceTest, TheProcessScanRunsToItsEndWithTheStatesTheInstallerReads) {
    StartService();
    CServerConnectionInstance connection;
    ScanRecorder recorder;
    CScanSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    // A whole process scan may outlast PumpUntil's 20 second default, so the limit is raised to
    // 60.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(recorder.states.front(), 0);
    EXPECT_EQ(recorder.states.back(), 107);
    EXPECT_TRUE(recorder.flags.back());
    EXPECT_THAT(recorder.states, ::testing::Contains(108));
    EXPECT_GT(recorder.details, 0);
    EXPECT_GT(recorder.summary[0], 0) << "processes scanned";
    EXPECT_EQ(recorder.summary[0], recorder.summary[1]) << "every process of the table";
    // Recorded before the end was announced, for the product's window to show.
    TqXmlScanConfig::CScanConfig config;
    ASSERT_TRUE(ClientUtils::GetScanProperties(config));
    // Accepts "20" followed by digits and dashes, a space, then digits and colons.
    EXPECT_THAT(config.LastScanDateTime(), ::testing::MatchesRegex("20[0-9-]+ [0-9:]+"));
    EXPECT_EQ(config.LastScanType(), 2);
}

TEST_F(ServiceTest, TheScanHonoursTheStoredScanSetting) {
    StartService();
    CServerConnectionInstance connection;
    const std::string folder = m_sandbox.scratch() + "/to-scan";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(WriteFile(folder + "/" + name, name));
    TqXmlScanConfig::CScanConfig scan;
    ASSERT_TRUE(ClientUtils::GetScanProperties(scan));
    // Appends a new setting to the stored ones rather than replacing them. With process scanning
    // off and one path enabled, only the three files should be counted.
    auto& setting = scan.MutableScanSettings().ScanSetting().append();
    setting.SetScanType(2);
    setting.SetTQCS_OPT_SCAN_PROCESSES(false);
    setting.SetPathsToScanEnabled(true);
    setting.MutablePathsToScan().Paths().append().SetPath(folder);
    ASSERT_TRUE(ClientUtils::SetScanProperties(scan));

    ScanRecorder recorder;
    CScanSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    ASSERT_TRUE(PumpUntil([&] { return recorder.Finished(); }));
    EXPECT_EQ(recorder.states.back(), 107);
    EXPECT_EQ(recorder.summary[0], 0) << "process scanning is off";
    EXPECT_EQ(recorder.summary[3], 3) << "the three files of the configured path";
}

TEST_F(ServiceTest, AThrowingImplementationIsLoggedAndTheEventsGoOn) {
    StartService();
    CServerConnectionInstance connection;
    ScanRecorder recorder;
    recorder.throwOnState = true;
    CScanSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    ASSERT_TRUE(PumpUntil([&] { return recorder.Finished(); }, std::chrono::seconds(60)));
    int caught = 0;
    // Counts the sink's exception messages in the log, each of which must come from the state
    // callback, the only one that throws.
    for (const auto& record : Records())
        if (record.message == "Caught an exception in the sink.") {
            EXPECT_EQ(record.context, "CTQScanControlEventsSinkDelegate::raw_ScanProgressStateCB");
            ++caught;
        }
    // One logged exception per recorded state shows that every throw was caught and delivery went
    // on to the next event.
    EXPECT_EQ(caught, static_cast<int>(recorder.states.size()));
    EXPECT_GT(recorder.details, 0);
}

TEST_F(ServiceTest, AServiceThatDiesInTheMiddleOfAScanIsNoticed) {
    StartService("exit-during:scan");
    CServerConnectionInstance connection;
    ScanRecorder recorder;
    CScanSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    // Waits until the scan is under way before waiting for the service to die.
    ASSERT_TRUE(PumpUntil([&] { return recorder.details > 0; }));
    // The waiting side checks the connection now and then, as a progress page would.
    bool lost = PumpUntil(
        [&] {
            // A lost connection is only seen once the state is synchronized, so each poll
            // refreshes it first.
            connection.SynchronizeOurConnectionState(false);
            return !connection.IsConnected();
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(lost);
    EXPECT_FALSE(coupler.IsAdvised()) << "the coupler dropped the dead source";
    // The final state never arrives, because the service died before sending it.
    EXPECT_FALSE(recorder.Finished());
    EXPECT_EQ(m_service->Terminate(), 3);
}

// A scan stuck in a read that never returns (as on a file system whose daemon does not answer)
// does not keep the service from stopping.
TEST_F(ServiceTest, AScanStuckInAReadDoesNotHoldTheStopSignal) {
    StartService("hang-during:scan");
    CServerConnectionInstance connection;
    ScanRecorder recorder;
    CScanSinkCoupler coupler;
    ASSERT_TRUE(coupler.Advise(&recorder));
    ASSERT_TRUE(ClientUtils::StartScan());
    // Waits until the last recorded state is 108 before asking for a second scan.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty() && recorder.states.back() == 108; }));
    EXPECT_FALSE(ClientUtils::StartScan()) << "the stuck scan still runs";
    // tqamd must exit with status 0 despite the stuck scan; its output is printed when it does
    // not.
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
}

}  // namespace
}  // namespace zavro::test
