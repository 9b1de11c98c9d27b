// The service configuration document.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;
using lmx::test::Write;
using TqXmlServiceConfig::CServiceConfig;

// This is the exact text for a document holding only defaults: a UTF-8 declaration, every
// attribute in a fixed order, and separate start and end tags although there are no children.
constexpr const char* kDefaultsWritten =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ServiceConfig SchemaVersion=\"4.0.0\" DefaultConfig=\"true\" LogLevel=\"1\" FileCount=\"3\" "
    "RollOverSizeMB=\"10\" "
    "OptInToRavenring=\"false\" OptInToRavenringUploadFiles=\"false\" EmailAV=\"true\" LastLoggedInUser=\"\" "
    "AllowAutomaticInternetAccess=\"false\" PowerSaveMode=\"false\" SiteID=\"\" "
    "LogToWindowsEventLog=\"false\" "
    "HasAntiSpyware=\"true\" HasFirewall=\"false\">\n"
    "</ServiceConfig>\n";

// Absent attributes are written with their default values. Reading an empty root and
// default-constructing therefore produce the same text, while the presence flags stay false.
TEST(ServiceConfig, EmptyRootReadsAsDefaultsAndWritesThemAll) {
    CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig/>", config), 0);
    EXPECT_FALSE(config.HasLogLevel());
    EXPECT_FALSE(config.HasProxySettings());
    EXPECT_FALSE(config.HasSSD());
    EXPECT_EQ(Write(config), kDefaultsWritten);
    EXPECT_EQ(Write(CServiceConfig()), kDefaultsWritten);
}

// LogLevel accepts the full uint32 range. The boolean given as "1" reads as true, is marked
// present and is written back as "true".
TEST(ServiceConfig, ValuesAndBounds) {
    CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig LogLevel=\"4294967295\" OptInToRavenring=\"1\"/>", config), 0);
    EXPECT_EQ(config.LogLevel(), 4294967295u);
    EXPECT_TRUE(config.OptInToRavenring());
    EXPECT_TRUE(config.HasOptInToRavenring());
    EXPECT_NE(Write(config).find(
                  "LogLevel=\"4294967295\" FileCount=\"3\" RollOverSizeMB=\"10\" OptInToRavenring=\"true\""),
              std::string::npos);
    // The same object is reused after a successful read. A value below LogLevel's minimum fails as
    // in the last-error tests.
    EXPECT_EQ(Read("<ServiceConfig LogLevel=\"-1\"/>", config), 37);
}

// An empty ProxySettings element gets a default for each attribute, and an empty SSD is present
// with empty text. When written, ProxySettings self-closes while SSD keeps start and end tags, and
// the password's ampersand is escaped. Reading and writing again must give the same text.
TEST(ServiceConfig, ProxySettingsAndSsdRoundTrip) {
    CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig><ProxySettings Enabled=\"true\"/><SSD/></ServiceConfig>", config), 0);
    ASSERT_TRUE(config.HasProxySettings());
    EXPECT_TRUE(config.ProxySettings().Enabled());
    EXPECT_FALSE(config.ProxySettings().UseAuth());
    EXPECT_EQ(config.ProxySettings().Address(), "");
    EXPECT_TRUE(config.HasSSD());
    EXPECT_EQ(config.SSD(), "");

    config.MutableProxySettings().SetPassword("a&b");
    const std::string written = Write(config);
    EXPECT_NE(written.find(
                  "\t<ProxySettings Enabled=\"true\" UseAuth=\"false\" AuthType=\"\" Address=\"\" Port=\"\" "
                  "UserName=\"\" Password=\"a&amp;b\" Domain=\"\"/>\n\t<SSD></SSD>\n</ServiceConfig>\n"),
              std::string::npos)
        << written;

    CServiceConfig again;
    ASSERT_EQ(Read(written, again), 0);
    EXPECT_EQ(Write(again), written);
}

// Child elements must come in order, so SSD before ProxySettings fails with code 10.
TEST(ServiceConfig, ProxySettingsAfterSsdIsOutOfOrder) {
    CServiceConfig config;
    EXPECT_EQ(Read("<ServiceConfig><SSD>x</SSD><ProxySettings/></ServiceConfig>", config), 10);
}

TEST(ServiceConfig, Utf16FixtureThroughTheHelpers) {
    const std::string bytes = lmx::test::ReadFixture("ServiceConfig-utf16.xml");
    ASSERT_GT(bytes.size(), 2u);
    std::u16string text;
    // The fixture bytes are paired low byte first into 16-bit units. The i + 1 < size test drops
    // an odd trailing byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    CServiceConfig config;
    int code = -1;
    std::string error;
    ASSERT_TRUE(lmx::Deserialize(text, config, &code, &error)) << error;
    // Values come back from UTF-16 as UTF-8, including a four-byte sequence and an escaped
    // ampersand.
    EXPECT_EQ(config.LastLoggedInUser(), "jos\xC3\xA9");
    EXPECT_EQ(config.SSD(), "\xF0\x9F\x98\x80 data");
    EXPECT_EQ(config.ProxySettings().Password(), "p&ss");
    EXPECT_EQ(config.LogLevel(), 4294967295u);

    std::u16string written;
    ASSERT_TRUE(lmx::Serialize(config, written));
    CServiceConfig back;
    ASSERT_TRUE(lmx::Deserialize(written, back));
    // The two objects are compared through their UTF-8 text, after a full UTF-16 write and
    // re-read.
    EXPECT_EQ(Write(back), Write(config));
}

}  // namespace
