// The service operations against tqamd: what they store and read, and how each failure ends.

#include <gmock/gmock.h>

#include <functional>
#include <thread>

#include "ServiceFixture.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

using namespace zavro::platform;

// How text lies in a stored document: UTF-16LE.
std::string Utf16Bytes(const std::string& ascii) {
    // Each ASCII character followed by a zero byte, e.g. "ab" becomes "a\0b\0"; only right for
    // ASCII input.
    std::string bytes;
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

TEST_F(ServiceTest, DocumentsAreStoredByTheServiceAndReadBack) {
    StartService();
    CServerConnectionInstance connection;

    TqXmlScanConfig::CScanConfig scan;
    ASSERT_TRUE(ClientUtils::GetScanProperties(scan)) << "nothing stored yet: the factory document";
    EXPECT_FALSE(FileExists(ConfigFile("ScanConfig.xml"))) << "reading stores nothing";
    scan.SetShowUserScanResultsScheduled(true);
    // Appends one schedule with that name, so exactly one item should come back.
    scan.MutableScanSchedules().ScanSchedule().append().SetScanScheduleName("Default Quick Scan");
    ASSERT_TRUE(ClientUtils::SetScanProperties(scan));
    EXPECT_TRUE(FileExists(ConfigFile("ScanConfig.xml")));
    TqXmlScanConfig::CScanConfig again;
    ASSERT_TRUE(ClientUtils::GetScanProperties(again));
    EXPECT_TRUE(again.ShowUserScanResultsScheduled());
    ASSERT_EQ(again.ScanSchedules().ScanSchedule().size(), 1u);
    EXPECT_EQ(again.ScanSchedules().ScanSchedule().item(0).ScanScheduleName(), "Default Quick Scan");

    TqXmlServiceConfig::CServiceConfig service;
    ASSERT_TRUE(ClientUtils::GetServiceProperties(service));
    service.SetOptInToRavenring(true);
    service.SetSiteID("Zürich ☂");  // non-ASCII text survives the trip
    ASSERT_TRUE(ClientUtils::SetServiceProperties(service));
    TqXmlServiceConfig::CServiceConfig serviceAgain;
    ASSERT_TRUE(ClientUtils::GetServiceProperties(serviceAgain));
    EXPECT_TRUE(serviceAgain.OptInToRavenring());
    EXPECT_EQ(serviceAgain.SiteID(), "Zürich ☂");

    TqXmlEmailAVConfig::CEmailConfig email;
    ASSERT_TRUE(ClientUtils::GetEmailAvProperties(email));
    email.SetOtherClientEnabled(true);
    ASSERT_TRUE(ClientUtils::SetEmailAvProperties(email));
    EXPECT_TRUE(FileExists(ConfigFile("EMailAVConfig.xml")));

    TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig updates;
    // The software update document can be read even though nothing was stored for it.
    EXPECT_TRUE(ClientUtils::GetSoftwareUpdateProperties(updates));
}

TEST_F(ServiceTest, ActionsChangeTheStoredDocuments) {
    StartService();
    CServerConnectionInstance connection;
    EXPECT_FALSE(FileExists(ConfigFile("APConfig.xml")));
    ASSERT_TRUE(ClientUtils::ApEnableAp());
    // The stored document is UTF-16LE, so the attribute is searched for in that encoding.
    EXPECT_THAT(ReadFile(ConfigFile("APConfig.xml")), ::testing::HasSubstr(Utf16Bytes("Enabled=\"true\"")));
    ASSERT_TRUE(ClientUtils::ResetFirewallConfigDefaults());
    EXPECT_THAT(ReadFile(ConfigFile("FirewallConfig.xml")),
                ::testing::HasSubstr(Utf16Bytes("SimpleMode=\"true\"")));
    std::string folder;
    // A non-null result marks success; the folder is the sandbox's install path.
    ASSERT_NE(ClientUtils::GetServiceInstallFolder(folder), nullptr);
    EXPECT_EQ(folder, m_sandbox.root() + "/opt/ZAVRO");
}

// Every operation, refused by the service with an HRESULT, is false with its own record.
TEST_F(ServiceTest, EachOperationReportsARefusalWithItsOwnRecord) {
    StartService();
    CServerConnectionInstance connection;
    // One fault name of the form "Object.Method", the client call it should break, and the record
    // that call must add.
    struct Case {
        const char* fault;
        std::function<bool()> call;
        const char* record;
    };
    // The documents and out-values are shared by the lambdas, which capture them by reference.
    TqXmlServiceConfig::CServiceConfig service;
    TqXmlScanConfig::CScanConfig scan;
    TqXmlEmailAVConfig::CEmailConfig email;
    TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig updates;
    std::string text, date;
    bool fresh = false;
    const Case cases[] = {
        {"Service.GetConfig", [&] { return ClientUtils::GetServiceProperties(service); },
         "An exception was caught in GetServiceProperties."},
        {"Service.SetConfig", [&] { return ClientUtils::SetServiceProperties(service); },
         "An exception was caught in SetServiceProperties."},
        {"Service.GetInstallFolder", [&] { return ClientUtils::GetServiceInstallFolder(text) != nullptr; },
         "An exception was caught in GetServiceInstallPath."},
        {"ScanControl.Scan", [&] { return ClientUtils::StartScan(); },
         "Caught an exception while calling Scan()."},
        {"ScanControl.GetConfig", [&] { return ClientUtils::GetScanProperties(scan); },
         "An exception was caught in GetScanProperties. The COM method GetConfig most likely failed."},
        {"ScanControl.SetConfig", [&] { return ClientUtils::SetScanProperties(scan); },
         "An exception was caught in SetScanProperties."},
        {"ActiveProtection.EnableAP", [&] { return ClientUtils::ApEnableAp(); },
         "Caught exception while trying to enable AP."},
        {"ThreatDefinitions.GetDefFreshness", [&] { return ClientUtils::AreDefsFresh(fresh); },
         "Caught an exception while calling GetDefFreshness()."},
        {"ThreatDefinitions.ApplyThreatUpdate", [&] { return ClientUtils::ApplyThreatUpdate("/tmp"); },
         "Caught an exception calling ITQThreatDefinitionsPtr::ApplyThreatUpdate(\"/tmp\")."},
        {"SoftwareUpdates.GetConfig", [&] { return ClientUtils::GetSoftwareUpdateProperties(updates); },
         "An exception was caught in GetSoftwareUpdateProperties."},
        {"EmailAV.GetConfig", [&] { return ClientUtils::GetEmailAvProperties(email); },
         "An exception was caught."},
        {"Firewall.FwResetToDefault", [&] { return ClientUtils::ResetFirewallConfigDefaults(); },
         "An exception was caught in FwResetToDefault."},
    };
    for (const Case& c : cases) {
        // Each iteration replaces the previous fault, so only this method returns the HRESULT.
        SetFaults(std::string("fail:") + c.fault + "=0x80004005");
        // Counted relative to before, so a record already present from an earlier case does not
        // distort the check.
        const int before = CountMessage(c.record);
        EXPECT_FALSE(c.call()) << c.fault;
        EXPECT_EQ(CountMessage(c.record), before + 1) << c.fault;
        EXPECT_TRUE(connection.IsConnected()) << "a refusal is not a lost connection: " << c.fault;
    }
    // Only SetServiceProperties writes this file, and its call was refused, so nothing was stored.
    EXPECT_FALSE(FileExists(ConfigFile("ServiceConfig.xml")));
}

TEST_F(ServiceTest, TheVersionCallFailingGivesVersionZero) {
    // The engine's version call fails: the version is reset to "0" while the date keeps its old
    // value.
    m_sandbox.SetEnv(kEngineVersion, "fail");
    StartService();
    CServerConnectionInstance connection;
    std::string version = "7", date = "kept";
    EXPECT_FALSE(ClientUtils::GetLocalDefVersion(version, date));
    EXPECT_EQ(version, "0");
    EXPECT_EQ(date, "kept");
    EXPECT_EQ(CountMessage(
                  "Caught an exception in GetLocalDefVersion trying to get the current def version number."),
              1);
}

TEST_F(ServiceTest, TheLocalDefinitionsComeFromTheEngineAndItsCatalog) {
    // Without a catalog the version comes from the engine, the date is empty and the definitions
    // are not fresh.
    m_sandbox.SetEnv(kEngineVersion, "4711");
    StartService();
    CServerConnectionInstance connection;
    std::string version, date = "x";
    ASSERT_TRUE(ClientUtils::GetLocalDefVersion(version, date));
    EXPECT_EQ(version, "4711");
    EXPECT_EQ(date, "") << "no catalog yet";
    bool fresh = true;
    ASSERT_TRUE(ClientUtils::AreDefsFresh(fresh));
    EXPECT_FALSE(fresh);

    // Once the catalog file exists, its number replaces the engine's and a timestamp date is
    // reported, and the definitions count as fresh.
    WriteFile(DefinitionsFolder() + "/CatID.vdx", "4712\n");
    ASSERT_TRUE(ClientUtils::GetLocalDefVersion(version, date));
    EXPECT_EQ(version, "4712");
    EXPECT_THAT(date, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    ASSERT_TRUE(ClientUtils::AreDefsFresh(fresh));
    EXPECT_TRUE(fresh);
}

TEST_F(ServiceTest, WithoutTheServiceOperationsSayThereIsNoConnection) {
    CServerConnectionInstance connection;
    TqXmlScanConfig::CScanConfig scan;
    scan.SetRemovalText("kept");
    // The failed read leaves the document untouched, checked through the removal text.
    EXPECT_FALSE(ClientUtils::GetScanProperties(scan));
    EXPECT_EQ(scan.RemovalText(), "kept");
    EXPECT_EQ(CountMessage("There is no connection to the TQAM service."), 1);
    bool fresh = true;
    EXPECT_FALSE(ClientUtils::AreDefsFresh(fresh));
    // Each component has its own "no connection" record.
    EXPECT_EQ(CountMessage("There is no connection to the definitions controller."), 1);
    EXPECT_FALSE(ClientUtils::ApplyThreatUpdate(nullptr));
}

TEST_F(ServiceTest, WithoutAnInstanceStartScanLogsTwiceAndFails) {
    // No instance exists at all: the attempt to synchronise and the accessor each log, then
    // StartScan logs its own failure.
    EXPECT_FALSE(ClientUtils::StartScan());
    std::vector<std::string> lines;
    for (const auto& record : Records()) lines.push_back(record.context + ": " + record.message);
    EXPECT_THAT(
        lines,
        ::testing::ElementsAre(
            ::testing::_,  // the log's own first line
            "CServerConnection::SynchronizeConnectionState: Failed to get the ServerConnection instance.",
            "CServerConnection::ITQScanControlInterface: Failed to get the ServerConnection instance.",
            "ClientUtils::StartScan: Caught an exception while calling Scan()."));
}

TEST_F(ServiceTest, AnEmptyConfigurationTextIsFalseWithoutARecord) {
    StartService();
    CServerConnectionInstance connection;
    // An empty stored file makes the read fail without writing any record.
    WriteFile(ConfigFile("ScanConfig.xml"), "");
    const size_t before = Records().size();
    TqXmlScanConfig::CScanConfig scan;
    EXPECT_FALSE(ClientUtils::GetScanProperties(scan));
    EXPECT_EQ(Records().size(), before);
}

TEST_F(ServiceTest, TheServiceRefusesAnInvalidDocumentAndKeepsTheStoredOne) {
    StartService();
    CServerConnectionInstance connection;
    TqXmlEmailAVConfig::CEmailConfig email;
    email.SetEnabled(true);
    ASSERT_TRUE(ClientUtils::SetEmailAvProperties(email));
    const std::string stored = ReadFile(ConfigFile("EMailAVConfig.xml"));

    ITQEmailAVPtr emailAV = CServerConnection::ITQEmailAVInterface();
    ASSERT_TRUE(emailAV);
    // An invalid attribute value, the wrong root element, an unclosed tag, and text that is not
    // XML; each must be refused with E_INVALIDARG.
    const std::u16string invalid[] = {u"<EmailConfig Enabled=\"perhaps\"/>", u"<ScanConfig/>",
                                      u"<EmailConfig", u"not xml at all"};
    for (const std::u16string& text : invalid) EXPECT_EQ(emailAV->SetConfig(text), E_INVALIDARG);
    // After all four refusals the stored file is byte for byte what it was.
    EXPECT_EQ(ReadFile(ConfigFile("EMailAVConfig.xml")), stored);
    EXPECT_EQ(LastServiceCallError().where, "ITQEmailAV::SetConfig");
}

TEST_F(ServiceTest, AHungCallEndsWithATimeOutAndTheConnectionIsDropped) {
    StartService();
    CServerConnectionInstance connection;
    ITQScanControlPtr scan = CServerConnection::ITQScanControlInterface();
    ASSERT_TRUE(scan);
    // Only GetConfig hangs; the liveness call still answers.
    SetFaults("hang:ScanControl.GetConfig");
    std::u16string xml;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan->GetConfig(xml), RPC_E_TIMEOUT) << LastServiceCallError().detail;
    // The call's time-out ends it before twelve seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    // The service still answers its liveness call, so the connection itself stays.
    connection.SynchronizeOurConnectionState(false);
    EXPECT_TRUE(connection.IsConnected());

    // A service that dies while the call waits: the caller learns it at once, not at the time-out.
    scan = CServerConnection::ITQScanControlInterface();
    // The hang fault is still set, so GetConfig waits until the service is killed 300 ms later.
    std::thread killer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_service->Kill();
    });
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(scan->GetConfig(xml), RPC_E_DISCONNECTED) << LastServiceCallError().detail;
    // The kill is reported within five seconds, well short of the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(5));
    // The thread must be joined before it is destroyed, otherwise std::terminate is called.
    killer.join();
}

}  // namespace
}  // namespace zavro::test
