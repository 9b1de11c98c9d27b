// The software-update configuration document.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace {

using lmx::test::Read;
using TqXmlSoftwareUpdateConfig::CQUORLConfig;
using TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig;

// An empty root gives UpdateInterval 24 and Enabled true. The optional QUORLConfig child stays
// absent.
TEST(SoftwareUpdateConfig, EmptyRootHasDefaultsAndNoQuorlConfig) {
    CSoftwareUpdateConfig config;
    ASSERT_EQ(Read("<SoftwareUpdateConfig/>", config), 0);
    EXPECT_EQ(config.UpdateInterval(), 24u);
    EXPECT_TRUE(config.Enabled());
    EXPECT_FALSE(config.HasQUORLConfig());
}

// Copy-constructing QUORLConfig keeps the presence flags as read from the fixture: ProductID
// present and StageID absent.
TEST(SoftwareUpdateConfig, PresenceFlagsSurviveACopy) {
    CSoftwareUpdateConfig config;
    ASSERT_EQ(Read(lmx::test::ReadFixture("SoftwareUpdateConfig.xml"), config), 0) << lmx::last_error_text();
    ASSERT_TRUE(config.HasQUORLConfig());
    const CQUORLConfig copy(config.QUORLConfig());
    EXPECT_TRUE(copy.HasProductID());
    EXPECT_EQ(copy.ProductID(), 411u);
    EXPECT_FALSE(copy.HasStageID());
    EXPECT_EQ(copy.Vendor(), "VODUZad");
    EXPECT_EQ(config.SSD(), "abc");
}

// A negative ProductID fails below its minimum. The report names the attribute and this document's
// program file, written with a backslash separator.
TEST(SoftwareUpdateConfig, NegativeProductIdFails) {
    CSoftwareUpdateConfig config;
    EXPECT_EQ(Read("<SoftwareUpdateConfig><QUORLConfig ProductID=\"-5\"/></SoftwareUpdateConfig>", config),
              37);
    EXPECT_EQ(lmx::last_error().item, "ProductID");
    EXPECT_EQ(lmx::last_error().program_file, "SoftwareUpdateConfig\\SoftwareUpdateConfig");
}

}  // namespace
