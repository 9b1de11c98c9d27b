// Version comparison, type data and the choice of the installer package.

#include <gtest/gtest.h>

#include "ManifestBuilder.h"
#include "RecordingQuorlLog.h"
#include "update/PackageSelection.h"
#include "update/PackageTypeData.h"
#include "update/QuorlLog.h"
#include "update/VersionCompare.h"

namespace {

using namespace zavro::update;

// Only the sign of each result is checked, in both orders, so the comparison must be
// antisymmetric. Each piece is read as its leading integer: "" and "abc" count as 0, "2a" as 2,
// and leading spaces and a sign are allowed. Missing trailing pieces equal 0, and "1..2" equals
// "1.2". Values past the int32 range clamp, so "99999999999" equals "2147483647".
TEST(Versions, ComparedPieceByPieceAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"", "0", 0},
        {"", "0.0.0", 0},
        {"1..2", "1.2", 0},
        {" 5", "5", 0},
        {"-1", "0", -1},
        {"2a.1", "2.1", 0},
        {"abc", "0", 0},
        {"3", "2.99", 1},
        {"5.0.0", "5.0.1", -1},
        {"+7", "7", 0},
        {"99999999999", "2147483647", 0},
    };
    for (const Case& c : cases) {
        const int result = CompareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
        const int reverse = CompareVersions(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.b << " vs " << c.a;
    }
    // Reading stops at the first non-digit, and text with no leading number gives 0.
    EXPECT_EQ(ReadLeadingInteger("  -42xyz"), -42);
    EXPECT_EQ(ReadLeadingInteger("x1"), 0);
    EXPECT_EQ(ReadLeadingInteger("-99999999999"), INT32_MIN);
}

// The range includes its lower end and excludes its upper end: 2.0 is in [2.0, 3.0) and 3.0 is
// not.
TEST(Versions, RangeExcludesItsUpperEnd) {
    EXPECT_TRUE(IsVersionInRange("2.5", "2.0", "3.0"));
    EXPECT_TRUE(IsVersionInRange("2.0", "2.0", "3.0"));
    EXPECT_FALSE(IsVersionInRange("3.0", "2.0", "3.0"));
    EXPECT_FALSE(IsVersionInRange("1.9.9", "2.0", "3.0"));
}

// Names match without regard to case. Items with no "=", empty items and unknown names are
// skipped. A later item overwrites an earlier one, so maxid=950 replaces MAXID=900.
TEST(PackageTypeData, NamesWithoutCaseLaterItemsWinOthersIgnored) {
    const PackageTypeLimits limits =
        ReadPackageTypeData("minos=6.1;garbage;MAXID=900;;minID=100;other=1;maxid=950");
    EXPECT_EQ(limits.minOS, "6.1");
    EXPECT_EQ(limits.minID, "100");
    EXPECT_EQ(limits.maxID, "950");
    const PackageTypeLimits equals = ReadPackageTypeData("minOS=a=b;minID=");
    EXPECT_EQ(equals.minOS, "a=b");  // the value is everything after the first "="
    EXPECT_EQ(equals.minID, "");
    EXPECT_EQ(ReadPackageTypeData("").minOS, "");
}

// expectedIndex is a row index into the built manifest, which keeps row order.
struct SelectionCase {
    const char* name;
    std::vector<PackageRow> rows;
    std::string requestor;
    std::string site;
    std::string system;
    int expectedIndex;  // -1: none
};

// A package applies when the requestor lies in [minVersion, packageVersion). An incremental that
// applies wins over any full package, and among applicable ones the strictly newest wins, so the
// first of equal versions stays. minOS is compared as a version, so "6" equals "6.0". Site limits
// are compared as text, so "5000" falls between "100" and "900" and "0500" does not. A single
// limit alone is ignored.
TEST(GetNextPackage, ChoosesTheNewestApplicablePackage) {
    const SelectionCase cases[] = {
        {"incremental range", {{"2.0", "3.0", true}, {"2.0", "3.1", true}}, "2.5", "000", "6.1", 1},
        {"upper end excludes itself", {{"2.0", "3.0", true}, {"2.0", "3.1", true}}, "3.0", "000", "6.1", 1},
        {"first of equal versions",
         {{"1.0", "4.0", true, "", "http://h/a"}, {"1.0", "4.0", true, "", "http://h/b"}},
         "2.0",
         "000",
         "6.1",
         0},
        {"incremental before a newer full",
         {{"1.0", "3.0", true}, {"0", "9.0", false}},
         "2.0",
         "000",
         "6.1",
         0},
        {"full when no incremental applies",
         {{"2.5", "9.0", true}, {"0", "3.0", false}},
         "2.0",
         "000",
         "6.1",
         1},
        {"nothing applies", {{"2.5", "9.0", true}, {"3.0", "4.0", false}}, "2.0", "000", "6.1", -1},
        {"empty manifest", {}, "2.0", "000", "6.1", -1},
        {"minOS above the system", {{"0", "3.0", false, "minOS=6.1"}}, "1.0", "000", "6.0", -1},
        {"minOS equal to the system", {{"0", "3.0", false, "minOS=6"}}, "1.0", "000", "6.0", 0},
        {"site in range as text", {{"0", "3.0", false, "minID=100;maxID=900"}}, "1.0", "5000", "6.1", 0},
        {"site out of range as text", {{"0", "3.0", false, "minID=100;maxID=900"}}, "1.0", "0500", "6.1", -1},
        {"one site limit alone is ignored", {{"0", "3.0", false, "minID=100"}}, "1.0", "0500", "6.1", 0},
        {"names in any case",
         {{"0", "3.0", false, "minos=7.0;x;MAXID=200;MinId=100"}},
         "1.0",
         "150",
         "7.0",
         0},
        {"names in any case reject",
         {{"0", "3.0", false, "minos=7.0;x;MAXID=200;MinId=100"}},
         "1.0",
         "150",
         "6.9",
         -1},
        {"rejected newer, older applies",
         {{"0", "5.0", false, "minOS=9.0"}, {"0", "4.0", false}},
         "1.0",
         "0",
         "6.1",
         1},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manifest = BuildManifest(c.rows);
        // The result points into the manifest's own items, so identity is checked by address.
        const auto* chosen = GetNextPackage(manifest, c.requestor, c.site, c.system);
        if (c.expectedIndex < 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen, &manifest.QuorlPackage().item(static_cast<size_t>(c.expectedIndex)));
        }
    }
}

// Requestor 3.0 is outside row 0's [2.0, 3.0), the full row 1 is skipped while incrementals are
// sought, and row 2 applies and raises the maximum to 3.1. The newness check is logged before the
// range check, and the maximum starts at "0".
TEST(GetNextPackage, LogsEachDecision) {
    RecordingQuorlLog log;
    const auto manifest =
        BuildManifest({{"2.0", "3.0", true}, {"0", "3.5", false, "minOS=99"}, {"2.0", "3.1", true}});
    ASSERT_NE(GetNextPackage(manifest, "3.0", "000", "6.1"), nullptr);
    log.ExpectInOrder({
        "TRA|GetNextPackage|There are 3 packages in this manifest; find the next available incremental "
        "package",
        "VER|GetNextPackage|CurrentMaxVersion=<0>, RequestorVersion=<3.0>, MinVersion=<2.0>, "
        "PackageVersion=<3.0>, IsIncremental=<1>",
        "VER|GetNextPackage|This package is incremental and we are looking for incremental; examine it",
        "VER|GetNextPackage|PackageVersion is greater than CurrentMaxVersion; this package is new",
        "VER|GetNextPackage|PackageVersion is out of range; this package is not applicable for the "
        "RequestorVersion",
        "VER|GetNextPackage|This package is full but we are looking for incremental; skip it",
        "VER|GetNextPackage|PackageVersion is in range; this package is applicable for the RequestorVersion",
        "VER|GetNextPackage|CurrentMaxVersion=<3.1> is the latest package version available",
        "TRA|GetNextPackage|Found incremental package version=<3.1>",
    });
}

}  // namespace
