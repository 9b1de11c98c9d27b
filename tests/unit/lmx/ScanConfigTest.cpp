// The scan configuration document.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/ScanConfig/ScanConfig.h"

namespace {

using lmx::test::Read;
using lmx::test::Write;
using TqXmlScanConfig::CScanConfig;

// Beyond the edge values, the test writes the document, reads it back and writes again. The two
// texts must be byte-identical, so writing is deterministic and loses nothing that was read.
TEST(ScanConfig, FixtureReadsAndRoundTripsExactly) {
    CScanConfig config;
    ASSERT_EQ(Read(lmx::test::ReadFixture("ScanConfig.xml"), config), 0) << lmx::last_error_text();
    EXPECT_EQ(config.MaxCheckFileLen(), 18446744073709551615ull);
    EXPECT_EQ(config.CookieDefaultAction(), -1);
    const auto& schedules = config.ScanSchedules().ScanSchedule();
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules.item(0).ScanScheduleName(), "Weekly & thorough");
    const auto& setting = schedules.item(0).ScanSetting();
    EXPECT_EQ(setting.ThreadPriority(), -2);
    ASSERT_EQ(setting.PathsToScan().Paths().size(), 2u);
    EXPECT_EQ(setting.PathsToScan().Paths().item(1).Path(), "/opt/data");
    EXPECT_EQ(setting.PathsToExclude().Paths().item(0).Path(), "/proc");
    // The second schedule has no ScanSetting child, so only its presence flag is checked.
    EXPECT_FALSE(schedules.item(1).HasScanSetting());
    EXPECT_EQ(config.ScanSettings().ScanSetting().item(0).TotalTimePreviousScanSeconds(), 4294967295u);
    EXPECT_TRUE(config.IgnoredThreats().IsDirty());
    EXPECT_EQ(config.KnownApps().KnownApp().item(0).Source(), -1);
    EXPECT_EQ(config.SSD(), "opaque service data <kept>");

    const std::string written = Write(config);
    CScanConfig again;
    ASSERT_EQ(Read(written, again), 0);
    EXPECT_EQ(Write(again), written);
}

// Even an empty root writes every attribute with its default. 24 attributes plus the version and
// encoding of the declaration give 26 equals signs. The root gets separate start and end tags
// although it has no children.
TEST(ScanConfig, EmptyRootWritesAllAttributesAndNoChildren) {
    CScanConfig config;
    ASSERT_EQ(Read("<ScanConfig/>", config), 0);
    const std::string written = Write(config);
    EXPECT_NE(written.find("NextScheduledScanDateTime=\"false\""), std::string::npos);
    EXPECT_NE(written.find("RemovalText=\"Malicious content removed\">\n</ScanConfig>\n"), std::string::npos);
    EXPECT_EQ(std::count(written.begin(), written.end(), '='), 24 + 2);  // + version and encoding
}

// A ScanSetting given only ScanType gets defaults for everything else. The line is cut from its
// start tag to the next newline, so the count of 26 covers the start tag's attributes only.
TEST(ScanConfig, ScanSettingDefaultsAndEmptyListsLayout) {
    CScanConfig config;
    ASSERT_EQ(
        Read(
            "<ScanConfig><ScanSettings><ScanSetting ScanType=\"5\"/></ScanSettings><KnownApps/></ScanConfig>",
            config),
        0);
    const auto& setting = config.ScanSettings().ScanSetting().item(0);
    EXPECT_TRUE(setting.TQCS_OPT_EXCLUDE_REMOVABLE_DRIVES());
    EXPECT_EQ(setting.MaxScanThreatLevel(), -1);
    const std::string written = Write(config);
    const size_t start = written.find("\t\t<ScanSetting ");
    ASSERT_NE(start, std::string::npos);
    const std::string line = written.substr(start, written.find('\n', start) - start);
    EXPECT_EQ(std::count(line.begin(), line.end(), '='), 26) << line;
    // Element content even when empty: start tag and end tag on their own lines.
    EXPECT_NE(line.find("TotalTimePreviousScanSecondsWithFileCache=\"0\">"), std::string::npos);
    // Each nesting level is one tab. An empty KnownApps list is still written with its IsDirty
    // attribute and separate start and end tags.
    EXPECT_NE(written.find(
                  "\t\t</ScanSetting>\n\t</ScanSettings>\n\t<KnownApps IsDirty=\"false\">\n\t</KnownApps>\n"),
              std::string::npos)
        << written;
}

// MaxCheckFileLen one past the uint64 maximum fails. Source -1 is refused in IgnoredThreat but
// accepted in KnownApp, so an attribute's bounds depend on its element. An empty Paths list is
// valid.
TEST(ScanConfig, EdgeValues) {
    const struct {
        std::string document;
        int code;
    } cases[] = {
        {"<ScanConfig MaxCheckFileLen=\"18446744073709551616\"/>", 36},
        {"<ScanConfig><IgnoredThreats><IgnoredThreat Source=\"-1\"/></IgnoredThreats></ScanConfig>", 37},
        {"<ScanConfig><KnownApps><KnownApp Source=\"-1\"/></KnownApps></ScanConfig>", 0},
        {"<ScanConfig><ScanSettings><ScanSetting><PathsToScan><Paths/></PathsToScan></ScanSetting></"
         "ScanSettings></ScanConfig>",
         0},
    };
    for (const auto& c : cases) {
        CScanConfig config;
        EXPECT_EQ(Read(c.document, config), c.code) << c.document;
    }
}

// swap exchanges attribute values and child elements alike. a ends with b's defaults and no
// ScanSchedules, while b holds the text and schedule set on a.
TEST(ScanConfig, ExchangeSwapsEverything) {
    CScanConfig a, b;
    a.SetRemovalText("a");
    // MutableScanSchedules creates the child, which is what makes b report it present after the
    // swap.
    a.MutableScanSchedules().ScanSchedule().append().SetScheduleID(4);
    a.swap(b);
    EXPECT_EQ(a.RemovalText(), "Malicious content removed");
    EXPECT_FALSE(a.HasScanSchedules());
    EXPECT_EQ(b.RemovalText(), "a");
    EXPECT_EQ(b.ScanSchedules().ScanSchedule().item(0).ScheduleID(), 4);
}

}  // namespace
