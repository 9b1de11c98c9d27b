// The rules every binding follows: attributes, order of children, unknown items, required
// attributes and mandatory children, text-only children.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;

// One row of the ScanConfig table: the document to read, the code Read must return, and the item
// lmx::last_error() must name.
struct RuleCase {
    const char* label;
    std::string document;
    int code;
    std::string item;  // expected item of the report when code is not 0
};

class ScanConfigRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ScanConfigRules, CodeAndItem) {
    TqXmlScanConfig::CScanConfig config;
    // The error text is printed only when the code differs, to show where the reader stopped.
    ASSERT_EQ(Read(GetParam().document, config), GetParam().code) << lmx::last_error_text();
    // The item is not checked on success, so rows with code 0 carry an empty item.
    if (GetParam().code != 0) {
        EXPECT_EQ(lmx::last_error().item, GetParam().item);
    }
}

// A repeated known attribute gives 3, but a repeated unknown one is accepted. A known child placed
// before one that precedes it in schema order, or repeated, gives 10 and names the element met
// second. Unknown elements are skipped at any depth, before, between and after known children. For
// the text-only child SSD, an element inside it gives 29, an attribute in its start tag gives 11,
// and a wrong end tag gives 10 naming that end tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanConfigRules,
    testing::Values(
        RuleCase{"wrong_root", "<ServiceConfig/>", 16, "ServiceConfig"},
        RuleCase{"attribute_twice", "<ScanConfig LastScanType=\"1\" LastScanType=\"2\"/>", 3, "LastScanType"},
        RuleCase{"unknown_attribute_twice", "<ScanConfig Extra=\"1\" Extra=\"2\"/>", 0, ""},
        RuleCase{"bad_boolean", "<ScanConfig DefaultConfig=\"yes\"/>", 35, "DefaultConfig"},
        RuleCase{"children_in_order",
                 "<ScanConfig><ScanSchedules/><ScanSettings/><IgnoredThreats/><ThreatCategoryActions/"
                 "><KnownApps/><SSD/></ScanConfig>",
                 0, ""},
        RuleCase{"known_child_out_of_order", "<ScanConfig><KnownApps/><IgnoredThreats/></ScanConfig>", 10,
                 "IgnoredThreats"},
        RuleCase{"optional_child_twice", "<ScanConfig><ScanSettings/><ScanSettings/></ScanConfig>", 10,
                 "ScanSettings"},
        RuleCase{"nested_out_of_order",
                 "<ScanConfig><ScanSchedules><ScanSchedule><ScanSetting><PathsToExclude/><PathsToScan/>"
                 "</ScanSetting></ScanSchedule></ScanSchedules></ScanConfig>",
                 10, "PathsToScan"},
        RuleCase{
            "unknown_elements_skipped_everywhere",
            "<ScanConfig><A><B><C x=\"1\">t</C></B></A><ScanSchedules><Z/><ScanSchedule><Y><ScanSetting/></Y>"
            "</ScanSchedule></ScanSchedules><SSD>s</SSD><After/></ScanConfig>",
            0, ""},
        RuleCase{"wrong_end_tag", "<ScanConfig><ScanSchedules></ScanSettings></ScanConfig>", 10,
                 "ScanSettings"},
        RuleCase{"element_inside_text_child", "<ScanConfig><SSD>a<b/></SSD></ScanConfig>", 29, "SSD"},
        RuleCase{"malformed_text_child_start_tag", "<ScanConfig><SSD a></SSD></ScanConfig>", 11, "SSD"},
        RuleCase{"text_child_wrong_end", "<ScanConfig><SSD>a</Other></ScanConfig>", 10, "Other"}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.label); });

// The Noise element between the schedules is skipped and does not shift positions, so item(1) is
// the schedule with ScheduleID 1.
TEST(BindingRules, RepeatedChildrenKeepDocumentOrder) {
    TqXmlScanConfig::CScanConfig config;
    ASSERT_EQ(Read("<ScanConfig><ScanSchedules>"
                   "<ScanSchedule ScheduleID=\"3\"/><Noise/><ScanSchedule ScheduleID=\"1\"/><ScanSchedule "
                   "ScheduleID=\"2\"/>"
                   "</ScanSchedules></ScanConfig>",
                   config),
              0);
    const auto& schedules = config.ScanSchedules().ScanSchedule();
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_EQ(schedules.item(0).ScheduleID(), 3);
    EXPECT_EQ(schedules.item(1).ScheduleID(), 1);
    EXPECT_EQ(schedules.item(2).ScheduleID(), 2);
}

// ScheduleID "x" in the second schedule is not a number and makes Read return 35. The root
// attribute and the first schedule read before it stay set, and the failing schedule still counts
// in the list (size 2).
TEST(BindingRules, WhatWasReadBeforeAnErrorStays) {
    TqXmlScanConfig::CScanConfig config;
    ASSERT_EQ(Read("<ScanConfig LastScanType=\"4\"><ScanSchedules><ScanSchedule ScheduleID=\"9\"/>"
                   "<ScanSchedule ScheduleID=\"x\"/></ScanSchedules></ScanConfig>",
                   config),
              35);
    EXPECT_EQ(config.LastScanType(), 4);
    ASSERT_EQ(config.ScanSchedules().ScanSchedule().size(), 2u);
    EXPECT_EQ(config.ScanSchedules().ScanSchedule().item(0).ScheduleID(), 9);
}

TEST(BindingRules, MandatoryChildAndRequiredAttributes) {
    // Every attribute the QuorlPackage cases need, so most cases differ only in their children.
    const std::string package =
        "MinVersion=\"1\" PackageVersion=\"2\" URL=\"u\" MD5=\"m\" FileSize=\"1\" ReleaseDate=\"d\" "
        "IsIncrementalPackage=\"0\"";
    // With no QuorlPackageType child the code is 32, whether the package is self-closed, empty or
    // holds only an unknown element. Two such children give 10 naming the second one. With only
    // MinVersion, the missing required attributes give 25.
    const struct {
        std::string document;
        int code;
        const char* item;
    } cases[] = {
        {"<Quorl><QuorlPackage " + package + "/></Quorl>", 32, "QuorlPackage"},
        {"<Quorl><QuorlPackage " + package + "></QuorlPackage></Quorl>", 32, "QuorlPackage"},
        {"<Quorl><QuorlPackage " + package + "><Other/></QuorlPackage></Quorl>", 32, "QuorlPackage"},
        {"<Quorl><QuorlPackage " + package +
             "><QuorlPackageType PackageType=\"p\" Language=\"l\"/><QuorlPackageType PackageType=\"p\" "
             "Language=\"l\"/>"
             "</QuorlPackage></Quorl>",
         10, "QuorlPackageType"},
        {"<Quorl><QuorlPackage MinVersion=\"1\"><QuorlPackageType PackageType=\"p\" "
         "Language=\"l\"/></QuorlPackage></Quorl>",
         25, "QuorlPackage"},
    };
    for (const auto& c : cases) {
        TqXmlQuorlManifest::CQuorl manifest;
        // None of these cases succeeds, so the item is checked for each of them.
        EXPECT_EQ(Read(c.document, manifest), c.code) << c.document;
        EXPECT_EQ(lmx::last_error().item, c.item) << c.document;
    }
}

// Calling item(2) on an empty list grows it to three entries, and the two filler entries have no
// ScanScheduleName.
TEST(BindingRules, ListAccessGrowsAndCopiesDeeply) {
    TqXmlScanConfig::CScanConfig config;
    auto& schedules = config.MutableScanSchedules().ScanSchedule();
    schedules.item(2).SetScanScheduleName("third");
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_FALSE(schedules.item(0).HasScanScheduleName());

    // The copy is deep: renaming its third schedule leaves the original's name as "third".
    TqXmlScanConfig::CScanConfig copy = config;
    copy.MutableScanSchedules().ScanSchedule().item(2).SetScanScheduleName("changed");
    EXPECT_EQ(config.ScanSchedules().ScanSchedule().item(2).ScanScheduleName(), "third");

    // After clear the list is empty, yet HasScanSchedules still reports the container as present.
    schedules.clear();
    EXPECT_TRUE(config.ScanSchedules().ScanSchedule().empty());
    EXPECT_TRUE(config.HasScanSchedules());
}

}  // namespace
