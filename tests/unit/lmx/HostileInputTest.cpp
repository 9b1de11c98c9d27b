// Hostile input ends in its code without crashing, hanging or growing without bound.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;
using TqXmlServiceConfig::CServiceConfig;

// Ten levels of ten references each: 10^10 copies of the leaf if expanded naively.
std::string EntityBomb(std::string_view leaf) {
    // e0 holds the leaf; each of e1 to e10 is ten references to the level below, and the root's
    // SiteID references e10.
    std::string subset = "<!ENTITY e0 \"" + std::string(leaf) + "\">";
    for (int level = 1; level <= 10; ++level) {
        subset += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) subset += "&e" + std::to_string(level - 1) + ";";
        subset += "\">";
    }
    return "<!DOCTYPE ServiceConfig [" + subset + "]><ServiceConfig SiteID=\"&e10;\"/>";
}

// Both bombs fail with 33, naming the root whose attribute starts the expansion.
TEST(HostileInput, EntityExpansionBombsStopAtTheBudget) {
    CServiceConfig config;
    EXPECT_EQ(Read(EntityBomb("lol"), config), 33);
    EXPECT_EQ(lmx::last_error().item, "ServiceConfig");
    // Expansions that produce nothing still cost their share.
    EXPECT_EQ(Read(EntityBomb(""), config), 33);
}

// 20000 references to a six-character entity give 120000 characters, which stays within the limit.
TEST(HostileInput, ModestEntityUseStaysWithinTheBudget) {
    std::string document = "<!DOCTYPE ServiceConfig [<!ENTITY c \"Ostrel\">]><ServiceConfig SiteID=\"";
    for (int i = 0; i < 20000; ++i) document += "&c;";
    document += "\"/>";
    CServiceConfig config;
    ASSERT_EQ(Read(document, config), 0) << lmx::last_error_text();
    EXPECT_EQ(config.SiteID().size(), 20000u * 6);
}

// A chain of 40 single-reference entities: starting at e40 is too deep and gives 33, while
// starting at e20 reads.
TEST(HostileInput, DeepEntityNestingIsRefused) {
    std::string subset = "<!ENTITY e0 \"x\">";
    for (int level = 1; level <= 40; ++level)
        subset += "<!ENTITY e" + std::to_string(level) + " \"&e" + std::to_string(level - 1) + ";\">";
    CServiceConfig config;
    EXPECT_EQ(Read("<!DOCTYPE s [" + subset + "]><ServiceConfig SiteID=\"&e40;\"/>", config), 33);
    EXPECT_EQ(Read("<!DOCTYPE s [" + subset + "]><ServiceConfig SiteID=\"&e20;\"/>", config), 0);
}

// 200000 nested unknown elements are skipped, and the SSD after them is still bound. The
// half-length cut ends inside the skipped elements and gives 5.
TEST(HostileInput, DeepNestingIsSkippedWithoutRecursion) {
    const int depth = 200000;
    std::string document = "<ServiceConfig>";
    for (int i = 0; i < depth; ++i) document += "<a>";
    for (int i = 0; i < depth; ++i) document += "</a>";
    document += "<SSD>after</SSD></ServiceConfig>";
    CServiceConfig config;
    ASSERT_EQ(Read(document, config), 0);
    EXPECT_EQ(config.SSD(), "after");

    // Cut short in the middle of it.
    EXPECT_EQ(Read(document.substr(0, document.size() / 2), config), 5);
}

// An 8 MiB value (8 << 20 bytes) is bound in full. Without its closing quote the input ends inside
// the start tag and gives 34.
TEST(HostileInput, HugeValuesAreKeptWhole) {
    const std::string big(8 << 20, 'p');
    TqXmlScanConfig::CScanConfig config;
    ASSERT_EQ(Read("<ScanConfig RemovalText=\"" + big + "\"/>", config), 0);
    EXPECT_EQ(config.RemovalText().size(), big.size());
    EXPECT_EQ(Read("<ScanConfig RemovalText=\"" + big, config), 34);
}

// Every prefix shorter than the position of the last '>' stops before the root closes, so each
// third length from 0 must give a nonzero code.
TEST(HostileInput, EveryPrefixOfAGoodDocumentEndsInACode) {
    const std::string document = lmx::test::ReadFixture("ScanConfig.xml");
    ASSERT_FALSE(document.empty());
    const size_t root_end = document.rfind('>');
    for (size_t length = 0; length < root_end; length += 3) {
        TqXmlScanConfig::CScanConfig config;
        EXPECT_NE(Read(document.substr(0, length), config), 0) << length;
    }
}

// Every cut of the UTF-16 bytes must fail, including odd lengths that split a code unit and cuts
// inside the surrogate pair.
TEST(HostileInput, TruncatedUtf16EveryLength) {
    const std::string document =
        lmx::test::Utf16Bytes(u"<ServiceConfig SiteID=\"\U0001F600\"><SSD>x</SSD></ServiceConfig>");
    for (size_t length = 1; length < document.size(); ++length) {
        CServiceConfig config;
        const int code = Read(document.substr(0, length), config);
        EXPECT_NE(code, 0) << length;
    }
}

}  // namespace
