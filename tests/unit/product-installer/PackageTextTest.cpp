/*
 * Tests for reading a package description of "key = value" lines with # comments into PackageInfo,
 * and for escaping a path for a systemd unit. Each refused case is one edit of the good text.
 */
#include <gtest/gtest.h>

#include "PackageInfo.h"
#include "SystemFiles.h"

namespace zavro::product {
namespace {

// The version 5.12.3 is expected to split into major 5 and minor 12.
constexpr const char* kGoodIni = R"(# a comment
product-id   = 411
product-name = ZAVRO Halvex 2012
publisher    = Ostrel Software
version      = 5.12.3
language     = 1033
product-code = {5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}
upgrade-code = {FA0F7527-B8F1-4541-A077-22F7B7829518}
service      = tqamd
)";

TEST(PackageInfoTest, ReadsTheProductDescription) {
    PackageInfo info;
    std::string error;
    ASSERT_TRUE(ParsePackageInfo(kGoodIni, info, error)) << error;
    EXPECT_EQ(info.productId, 411);
    EXPECT_EQ(info.productName, "ZAVRO Halvex 2012");
    EXPECT_EQ(info.versionMajor, 5);
    EXPECT_EQ(info.versionMinor, 12);
    EXPECT_EQ(info.language, 1033);
    EXPECT_EQ(info.service, "tqamd");
}

TEST(PackageInfoTest, RefusesAnIncompleteOrMalformedDescription) {
    // Each pair replaces one line of kGoodIni. The faults are: a non-numeric id, a one-part or
    // non-numeric version, a code without braces, a missing product-code, a service name holding a
    // path, an unknown key replacing service, and a repeated key.
    const std::pair<const char*, const char*> edits[] = {
        {"product-id   = 411", "product-id   = x"},
        {"version      = 5.12.3", "version      = 5"},
        {"version      = 5.12.3", "version      = five.1"},
        {"upgrade-code = {FA0F7527-B8F1-4541-A077-22F7B7829518}", "upgrade-code = FA0F7527"},
        {"product-code = {5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}", ""},
        {"service      = tqamd", "service      = ../tqamd"},
        {"service      = tqamd", "colour = blue"},
        {"language     = 1033", "language     = 1033\nlanguage = 1031"},
    };
    for (const auto& [from, to] : edits) {
        std::string text = kGoodIni;
        // `from` must occur in kGoodIni exactly as written; if find returned npos, replace would
        // throw std::out_of_range.
        text.replace(text.find(from), std::string(from).size(), to);
        PackageInfo info;
        std::string error;
        EXPECT_FALSE(ParsePackageInfo(text, info, error)) << to;
        EXPECT_FALSE(error.empty());
    }
}

TEST(SystemdQuotedTest, EscapesWhatSystemdWouldReadOtherwise) {
    EXPECT_EQ(SystemdQuoted("/opt/Ostrel Software/ZAVRO"), "/opt/Ostrel Software/ZAVRO");
    // A percent sign is doubled, quotes and backslashes get a backslash in front, and spaces are
    // left as they are (524).
    EXPECT_EQ(SystemdQuoted(R"(/opt/100% "pure"\x)"), R"(/opt/100%% \"pure\"\\x)");
}

}  // namespace
}  // namespace zavro::product
