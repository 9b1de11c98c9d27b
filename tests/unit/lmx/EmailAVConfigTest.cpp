// The e-mail scanning configuration document.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/EmailAVConfig/EmailAVConfig.h"

namespace {

using lmx::test::Read;
using lmx::test::Write;
using TqXmlEmailAVConfig::CEmailConfig;

// An empty root yields defaults: two flags on, two off, and SchemaVersion "4.0.0" although the
// document gives none.
TEST(EmailAVConfig, EmptyRootDefaults) {
    CEmailConfig config;
    ASSERT_EQ(Read("<EmailConfig/>", config), 0);
    EXPECT_TRUE(config.BadUrlCheckingEnabled());
    EXPECT_TRUE(config.DefaultConfig());
    EXPECT_FALSE(config.Enabled());
    EXPECT_FALSE(config.SpamFilteringEnabled());
    EXPECT_EQ(config.SchemaVersion(), "4.0.0");
}

// Reads a fixture, checks two list values and writes the configuration back. The output must
// contain the first monitor as a tab-indented, self-closed element with its attributes in that
// order, and must escape the apostrophe as &apos;. Reading and writing the output again must then
// give the same text byte for byte.
TEST(EmailAVConfig, FixtureRoundTripsWithListsInOrder) {
    CEmailConfig config;
    ASSERT_EQ(Read(lmx::test::ReadFixture("EmailConfig.xml"), config), 0) << lmx::last_error_text();
    ASSERT_EQ(config.Monitors().Monitor().size(), 2u);
    EXPECT_EQ(config.Monitors().Monitor().item(0).Port(), 110u);
    EXPECT_TRUE(config.AllowedAddresses().AllowedAddress().item(0).Allowed());
    const std::string written = Write(config);
    EXPECT_NE(written.find("\t\t<Monitor ProtocolEnum=\"1\" Port=\"110\" Enabled=\"true\"/>\n"),
              std::string::npos);
    EXPECT_NE(written.find("AttachmentDeletedText=\"The attachment wasn&apos;t kept.\""), std::string::npos);
    CEmailConfig again;
    ASSERT_EQ(Read(written, again), 0);
    EXPECT_EQ(Write(again), written);
}

TEST(EmailAVConfig, OrderAndBounds) {
    CEmailConfig config;
    // AllowedAddresses before Monitors is out of schema order, code 10.
    EXPECT_EQ(Read("<EmailConfig><AllowedAddresses/><Monitors/></EmailConfig>", config), 10);
    // A negative MaxAttachmentSizeMB is out of bounds, code 37.
    EXPECT_EQ(Read("<EmailConfig MaxAttachmentSizeMB=\"-1\"/>", config), 37);
    // An address created without Allowed is not allowed.
    EXPECT_FALSE(CEmailConfig().AllowedAddresses().AllowedAddress().size());
    // A default-constructed address reports Allowed as false.
    TqXmlEmailAVConfig::CAllowedAddress address;
    EXPECT_FALSE(address.Allowed());
}

}  // namespace
