// The first-configuration edits on small documents: each changes exactly the values it names,
// marks them present so they are written back, and leaves the rest of the document as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "install/ConfigurationEdits.h"
#include "lmx/Serialization.h"

namespace {

using TqXmlEmailAVConfig::CEmailConfig;
using TqXmlScanConfig::CScanConfig;
using TqXmlServiceConfig::CServiceConfig;

// On failure the EXPECT reports the code and error text but still returns the document, so the
// comparisons that follow show what differs.
template <class Document>
Document Parse(const std::string& xml) {
    Document document;
    int code = -1;
    std::string error;
    EXPECT_TRUE(lmx::DeserializeBytes(std::string_view(xml), document, &code, &error))
        << code << " " << error;
    return document;
}

template <class Document>
std::string Write(const Document& document) {
    std::string xml;
    EXPECT_TRUE(lmx::SerializeUtf8(document, xml));
    return xml;
}

// The document as the writer gives it, from the text as a test writes it.
template <class Document>
std::string Normal(const std::string& xml) {
    return Write(Parse<Document>(xml));
}

// One edit: the starting text, the edit applied to the parsed document, and the text expected once
// it is written back.
template <class Document>
struct EditCase {
    const char* name;
    std::string before;
    std::function<void(Document&)> edit;
    std::string after;
};

template <class Document>
void RunCases(std::initializer_list<EditCase<Document>> cases) {
    // Each case parses its own document, so no edit carries over into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document document = Parse<Document>(c.before);
        c.edit(document);
        EXPECT_EQ(Write(document), Normal<Document>(c.after));
    }
}

// The single schedule SetDefaultScheduledScan leaves: a quick scan at 23:00 on Sundays only, with
// a quick-scan setting of its own.
const std::string kDefaultQuickScan =
    R"(<ScanSchedule ScheduleID="1" ScanScheduleName="Default Quick Scan" ScanType="0" StartTime="23:00" )"
    R"(EnableSun="true" EnableMon="false" EnableTue="false" EnableWed="false" EnableThu="false" )"
    R"(EnableFri="false" EnableSat="false" Enabled="true"><ScanSetting ScanType="0"/></ScanSchedule>)";

TEST(ConfigurationEdits, ScanDocument) {
    // Auto disposition sets DefaultConfig and ShowUserScanResultsScheduled to false and keeps
    // RemovalText and KnownApps. The default schedule replaces any number of existing schedules,
    // while LastScanType and ScanSettings stay as they were.
    RunCases<CScanConfig>({
        {"auto disposition on the factory document", "<ScanConfig/>", SetAutoDisposition,
         R"(<ScanConfig DefaultConfig="false" ShowUserScanResultsScheduled="false"/>)"},
        {"auto disposition keeps the rest",
         R"(<ScanConfig ShowUserScanResultsScheduled="true" RemovalText="gone"><KnownApps><KnownApp Signature="s"/></KnownApps></ScanConfig>)",
         SetAutoDisposition,
         R"(<ScanConfig DefaultConfig="false" ShowUserScanResultsScheduled="false" RemovalText="gone"><KnownApps><KnownApp Signature="s"/></KnownApps></ScanConfig>)"},
        {"schedules created", "<ScanConfig/>", SetDefaultScheduledScan,
         "<ScanConfig><ScanSchedules>" + kDefaultQuickScan + "</ScanSchedules></ScanConfig>"},
        {"three schedules become the one default",
         R"(<ScanConfig LastScanType="3"><ScanSchedules>)"
         R"(<ScanSchedule ScheduleID="1" ScanScheduleName="Daily" EnableMon="true" UseFileCache="true"/>)"
         R"(<ScanSchedule ScheduleID="2" ScanScheduleName="Weekly"/><ScanSchedule ScheduleID="7"/>)"
         R"(</ScanSchedules><ScanSettings><ScanSetting ScanType="1"/></ScanSettings></ScanConfig>)",
         SetDefaultScheduledScan,
         R"(<ScanConfig LastScanType="3"><ScanSchedules>)" + kDefaultQuickScan +
             R"(</ScanSchedules><ScanSettings><ScanSetting ScanType="1"/></ScanSettings></ScanConfig>)"},
    });
}

TEST(ConfigurationEdits, RunningProcessScanChangesTheCustomSettingInPlace) {
    // The option values the custom scan setting (ScanType 2) holds afterwards: processes on, deep
    // process scan on, everything else off.
    const std::string processScan =
        R"(TQCS_OPT_SCAN_ALL_LOCAL_DRIVES="false" TQCS_OPT_SCAN_COOKIES="false" TQCS_OPT_SCAN_PROCESSES="true" )"
        R"(TQCS_OPT_SCAN_PROCESSES_DEEP="true" TQCS_OPT_SCAN_REGISTRY="false" TQCS_OPT_SCAN_FILES="false" )"
        R"(TQCS_OPT_SCAN_ARCHIVES="false" TQCS_OPT_SCAN_ROOTKITS="false")";
    struct Case {
        const char* name;
        std::string before;
        bool shownBefore;
        std::string after;
    };
    // shownBefore is what SetRunningProcessScan returns, here matching whether
    // ShowUserScanResultsManual was true; the edit then sets it to false. Only the first ScanType
    // 2 setting is changed, and its PathsToScan is emptied while PathsToExclude and ThreadPriority
    // stay.
    const Case cases[] = {
        {"no custom setting: one is added",
         R"(<ScanConfig><ScanSettings><ScanSetting ScanType="0"/></ScanSettings></ScanConfig>)", false,
         R"(<ScanConfig><ScanSettings><ScanSetting ScanType="0"/><ScanSetting ScanType="2" )" + processScan +
             R"( PathsToScanEnabled="false"><PathsToScan/></ScanSetting></ScanSettings></ScanConfig>)"},
        {"the first custom setting is changed, its paths removed, other values kept",
         R"(<ScanConfig ShowUserScanResultsManual="true"><ScanSettings>)"
         R"(<ScanSetting ScanType="2" TQCS_OPT_SCAN_FILES="true" ThreadPriority="4" PathsToScanEnabled="true">)"
         R"(<PathsToScan><Paths Path="/home"/><Paths Path="/srv"/></PathsToScan><PathsToExclude><Paths Path="/proc"/></PathsToExclude></ScanSetting>)"
         R"(<ScanSetting ScanType="2" TQCS_OPT_SCAN_FILES="true"/></ScanSettings></ScanConfig>)",
         true,
         R"(<ScanConfig ShowUserScanResultsManual="false"><ScanSettings>)"
         R"(<ScanSetting ScanType="2" )" +
             processScan +
             R"( ThreadPriority="4" PathsToScanEnabled="false"><PathsToScan/><PathsToExclude><Paths Path="/proc"/></PathsToExclude></ScanSetting>)"
             R"(<ScanSetting ScanType="2" TQCS_OPT_SCAN_FILES="true"/></ScanSettings></ScanConfig>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScanConfig config = Parse<CScanConfig>(c.before);
        EXPECT_EQ(SetRunningProcessScan(config), c.shownBefore);
        EXPECT_EQ(Write(config), Normal<CScanConfig>(c.after));
        // RestoreManualScanResults turns manual results back on, for the cases where they were
        // shown before the edit.
        if (c.shownBefore) {
            RestoreManualScanResults(config);
            EXPECT_TRUE(config.ShowUserScanResultsManual());
        }
    }
}

TEST(ConfigurationEdits, ServiceAndEmailDocuments) {
    // Opting in or out sets both Ravenring attributes to the same value, and writes false
    // explicitly even when the document had neither attribute.
    RunCases<CServiceConfig>({
        {"opt in", R"(<ServiceConfig OptInToRavenring="false"/>)",
         [](auto& d) { SetRavenringOptIn(d, true); },
         R"(<ServiceConfig OptInToRavenring="true" OptInToRavenringUploadFiles="true"/>)"},
        {"opt out is written explicitly", "<ServiceConfig/>", [](auto& d) { SetRavenringOptIn(d, false); },
         R"(<ServiceConfig OptInToRavenring="false" OptInToRavenringUploadFiles="false"/>)"},
        {"e-mail switch", R"(<ServiceConfig EmailAV="false" OptInToRavenring="true"/>)",
         SetEmailScanningSwitch, R"(<ServiceConfig OptInToRavenring="true" EmailAV="true"/>)"},
    });
    // The e-mail edit enables scanning for other clients only, turns off both Outlook clients and
    // spam filtering, and keeps MaxAttachmentSizeMB.
    RunCases<CEmailConfig>({
        {"e-mail clients",
         R"(<EmailConfig OutlookClientEnabled="true" MaxAttachmentSizeMB="9" SpamFilteringEnabled="true"/>)",
         SetEmailScanning,
         R"(<EmailConfig MaxAttachmentSizeMB="9" Enabled="true" OutlookClientEnabled="false" )"
         R"(OutlookExpressClientEnabled="false" OtherClientEnabled="true" SpamFilteringEnabled="false"/>)"},
    });
}

}  // namespace
