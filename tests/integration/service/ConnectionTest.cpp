// The connection to the product service: absent, present, stopped and back, frozen; the
// observers and the records the installer's log gets.

#include <gmock/gmock.h>

#include "ServiceFixture.h"
#include "service/ServerConnection.h"
#include "service/ServiceExistsEvent.h"

namespace zavro::test {
namespace {

using ::testing::ElementsAre;

// Records each state change it is told, in order, so a test can check both how many transitions
// reached an observer and which way each went.
struct RecordingObserver : IServerConnectionStateChange {
    std::vector<bool> told;
    void OnConnectionStateChange(bool connected) override { told.push_back(connected); }
};

// One success line per service object; against a running service each must be logged exactly once,
// which the loop in the second test checks for all nine.
const char* const kCreationLines[] = {
    "CreateInstance(CLSID_TQService) returned 0x00000000",
    "CreateInstance(CLSID_TQActiveProtection) returned 0x00000000",
    "CreateInstance(CLSID_TQScanControl) returned 0x00000000",
    "CreateInstance(CLSID_TQSoftwareUpdates) returned 0x00000000",
    "CreateInstance(CLSID_TQThreatDefinitions) returned 0x00000000",
    "CreateInstance(CLSID_TQEmailAV) returned 0x00000000",
    "CreateInstance(CLSID_TQFirewall) returned 0x00000000",
    "CreateInstance(CLSID_TQWebFilter) returned 0x00000000",
    "CreateInstance(CLSID_TQHIPS) returned 0x00000000",
};

TEST_F(ServiceTest, WithoutTheServiceNothingConnectsAndTheClassIsNotRegistered) {
    // No process holds the service's name yet, so the event cannot be opened.
    EXPECT_FALSE(OpenTQAMServiceExistsEvent());
    RecordingObserver observer;
    CServerConnectionInstance connection;
    connection.SubscribeStateChanges(&observer);
    EXPECT_FALSE(connection.IsConnected());
    // With no service event, synchronising makes no attempt and the state stays disconnected, so
    // the observer is told nothing.
    connection.SynchronizeOurConnectionState(false);
    EXPECT_TRUE(observer.told.empty());
    const auto messages = Messages();
    EXPECT_EQ(CountMessage("CoInitializeEx(0, COINIT_APARTMENTTHREADED) returned hr=0x00000000."), 1);
    // Forced at construction, so one attempt even without the event; none later without it.
    EXPECT_EQ(
        CountMessage(
            "The connection to the TQAM service is NOT alive, but the service is alive.  Try to connect."),
        1);
    // The first creation fails with this result and the chain stops there: the next object in the
    // list is never attempted, so its line is counted zero times.
    EXPECT_EQ(CountMessage("CreateInstance(CLSID_TQService) returned 0x80040154"), 1);
    EXPECT_EQ(CountMessage("CreateInstance(CLSID_TQActiveProtection) returned 0x80040154"), 0);
}

TEST_F(ServiceTest, ARunningServiceConnectsEveryObjectAndAStopAndRestartAreEachToldOnce) {
    StartService();
    EXPECT_TRUE(OpenTQAMServiceExistsEvent());
    CServerConnectionInstance connection;
    // The constructor already connects when the service is running, with no call to synchronise.
    ASSERT_TRUE(connection.IsConnected());
    for (const char* line : kCreationLines) EXPECT_EQ(CountMessage(line), 1) << line;
    EXPECT_EQ(CountMessage(
                  "Our connection to the TQAM service is now alive.  Tell observers about the transition."),
              1);

    // `twice` is subscribed two times on purpose: duplicates are kept, so each transition reaches
    // it twice, giving two `false` entries after one stop.
    RecordingObserver observer, twice;
    connection.SubscribeStateChanges(&observer);
    connection.SubscribeStateChanges(&twice);
    connection.SubscribeStateChanges(&twice);
    // Still connected, so there is no transition and nothing is told.
    connection.SynchronizeOurConnectionState(false);
    EXPECT_TRUE(observer.told.empty()) << "a later observer hears nothing of the earlier transition";

    // Terminate reports the exit status of tqamd, here 0.
    EXPECT_EQ(m_service->Terminate(), 0) << "tqamd ends cleanly on SIGTERM";
    EXPECT_FALSE(OpenTQAMServiceExistsEvent()) << "the name is released";
    connection.SynchronizeOurConnectionState(false);
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_THAT(observer.told, ElementsAre(false));
    EXPECT_THAT(twice.told, ElementsAre(false, false));
    // Disconnecting releases the objects; the release of the HIPS object is logged once.
    EXPECT_EQ(CountMessage("Released ITQHIPS"), 1);
    // A second synchronise with the service still gone finds the state unchanged and tells
    // nothing.
    connection.SynchronizeOurConnectionState(false);
    EXPECT_THAT(observer.told, ElementsAre(false)) << "nothing more while the service stays away";

    StartService();
    // The restarted service owns the name again, so this call reconnects and every subscriber
    // hears `true`.
    connection.SynchronizeOurConnectionState(false);
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_THAT(observer.told, ElementsAre(false, true));
    // The check follows the unsubscribe, so it only shows that both subscriptions of `twice` heard
    // the stop and the restart.
    connection.UnsubscribeStateChanges(&twice);
    EXPECT_THAT(twice.told, ElementsAre(false, false, true, true));
}

TEST_F(ServiceTest, AServiceThatKeepsItsNameButStopsAnsweringIsDroppedWithinTheTimeOuts) {
    StartService();
    CServerConnectionInstance connection;
    RecordingObserver observer;
    connection.SubscribeStateChanges(&observer);
    ASSERT_TRUE(connection.IsConnected());

    // The service keeps its name but its liveness call never answers, so only the call time-outs
    // can end the check.
    SetFaults("hang:Service.IsAlive");
    const auto start = std::chrono::steady_clock::now();
    connection.SynchronizeOurConnectionState(false);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_THAT(observer.told, ElementsAre(false));
    EXPECT_TRUE(OpenTQAMServiceExistsEvent()) << "the name still has its owner";
    // Two liveness calls (the failing check and the one after reconnecting) and no more.
    EXPECT_LT(waited, std::chrono::seconds(9));
    EXPECT_EQ(
        CountMessage("The connection to the TQAM service has failed.  Disconnect the smart pointers and tell "
                     "observers about the transition."),
        1);

    // With the fault cleared and the name still owned, the next synchronise reconnects at once.
    SetFaults("");
    connection.SynchronizeOurConnectionState(false);
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_THAT(observer.told, ElementsAre(false, true));
}

TEST_F(ServiceTest, AFrozenServiceFailsCreationWithATimeOut) {
    StartService();
    // A paused process cannot answer, so the first creation in the constructor ends with a
    // time-out result instead of a missing class.
    m_service->Pause();
    CServerConnectionInstance connection;
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(CountMessage("CreateInstance(CLSID_TQService) returned 0x8001011F"), 1);
    m_service->Resume();
}

TEST_F(ServiceTest, WithoutAnInstanceTheAccessorsThrowAndSynchronisingOnlyLogs) {
    { CServerConnectionInstance connection; }
    // The scoped instance above is already destroyed, so the static accessor finds no instance and
    // throws.
    EXPECT_THROW(CServerConnection::ITQScanControlInterface(), CServerConnectionException);
    // Synchronising without an instance throws nothing; it only writes the same record under its
    // own context.
    CServerConnection::SynchronizeConnectionState(true);
    std::vector<std::string> contexts;
    for (const auto& record : Records())
        if (record.message == "Failed to get the ServerConnection instance.")
            contexts.push_back(record.context);
    EXPECT_THAT(contexts, ElementsAre("CServerConnection::ITQScanControlInterface",
                                      "CServerConnection::SynchronizeConnectionState"));
}

TEST_F(ServiceTest, TheApartmentIsInitialisedOncePerThread) {
    CServerConnectionInstance first;
    {
        CServerConnectionInstance second;  // same thread: S_FALSE, still counted as success
        EXPECT_EQ(CountMessage("CoInitializeEx(0, COINIT_APARTMENTTHREADED) returned hr=0x00000001."), 1);
    }
    // Destroying `second` clears the current instance even though `first` still lives.
    EXPECT_EQ(CServerConnectionInstance::Current(), nullptr)
        << "destroying an instance clears the current one";
}

TEST_F(ServiceTest, CreationReportsWhatAComponentClientWouldSee) {
    // Names an object path no object serves, so creation fails at the server rather than at the
    // interface.
    static const ComClass kNoObject = {"CLSID_Missing", "ITQService", "/com/ostrel/TQAM/Missing",
                                       "com.ostrel.TQAM.Service"};
    // Points at the HIPS object while asking for ITQService, so the object exists but lacks the
    // interface.
    static const ComClass kWrongInterface = {"CLSID_Wrong", "ITQService", "/com/ostrel/TQAM/HIPS",
                                             "com.ostrel.TQAM.Service"};
    CServerConnectionInstance connection;  // the apartment for this thread
    ITQServicePtr object;
    // Before the service starts, the class is not registered.
    EXPECT_EQ(CreateInstance(CLSID_TQService, object), zavro::platform::REGDB_E_CLASSNOTREG);
    StartService();
    struct Case {
        const ComClass& cls;
        HRESULT expected;
    } cases[] = {{CLSID_TQService, zavro::platform::S_OK},
                 {kNoObject, zavro::platform::CO_E_SERVER_EXEC_FAILURE},
                 {kWrongInterface, zavro::platform::E_NOINTERFACE}};
    for (const Case& c : cases) {
        EXPECT_EQ(CreateInstance(c.cls, object), c.expected) << c.cls.objectPath;
        // `object` is reused across cases: after the S_OK case it holds an object, so a null after
        // a failing case shows that a failed creation also resets it.
        EXPECT_EQ(object != nullptr, c.expected == zavro::platform::S_OK);
    }
    // An object outlives neither its service process nor a restart of it.
    ASSERT_EQ(CreateInstance(CLSID_TQService, object), zavro::platform::S_OK);
    EXPECT_EQ(m_service->Terminate(), 0);
    StartService();
    int32_t state = 0;
    // The object taken before the restart belongs to the ended process, so its call reports
    // disconnection rather than reaching the new one.
    EXPECT_EQ(object->IsAlive(state), zavro::platform::RPC_E_DISCONNECTED);
}

}  // namespace
}  // namespace zavro::test
