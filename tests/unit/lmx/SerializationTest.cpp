// The (de)serialization helpers: UTF-16 text in and out, codes 1000 and 1009, error texts.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using TqXmlServiceConfig::CServiceConfig;

// A null buffer fails with code 1000 and a fixed message before any parsing. The code and error
// outputs may be left out. ParseQuorlManifest takes narrow text and reports a null pointer the
// same way.
TEST(Deserialize, NullTextGivesCode1000) {
    CServiceConfig config;
    int code = 0;
    std::string error;
    EXPECT_FALSE(lmx::Deserialize(static_cast<const char16_t*>(nullptr), config, &code, &error));
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(error, "Bad argument; pXmlBuf is NULL.");
    // Outputs are optional.
    EXPECT_FALSE(lmx::Deserialize(static_cast<const char16_t*>(nullptr), config));

    TqXmlQuorlManifest::CQuorl manifest;
    EXPECT_FALSE(TqXmlQuorlManifest::ParseQuorlManifest(manifest, nullptr, &code, &error));
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(error, "Bad argument; pXmlBuf is NULL.");
}

// UTF-16 input may declare UTF-16, but declaring UTF-8 fails with code 15. The error text then has
// the same labelled lines as last_error_text. The XML line is 1 because the declaration opens the
// text.
TEST(Deserialize, Utf16TextMustNotDeclareUtf8) {
    CServiceConfig config;
    int code = 0;
    std::string error;
    EXPECT_TRUE(
        lmx::Deserialize(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><ServiceConfig LogLevel=\"2\"/>",
                         config, &code, &error));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(config.LogLevel(), 2u);
    EXPECT_FALSE(lmx::Deserialize(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ServiceConfig/>", config,
                                  &code, &error));
    EXPECT_EQ(code, 15);
    for (const char* line :
         {"Error: ", "\nItem: ", "\nProgram file: ", "\nProgram line: ", "\nXML line: 1\n"})
        EXPECT_NE(error.find(line), std::string::npos) << line;
}

// Deserialize resets the target before reading. LogLevel returns to its default 1 and is marked
// absent, SiteID is emptied and ProxySettings dropped, so only FileCount comes from the document.
// ParseQuorlManifest likewise drops a package appended beforehand.
TEST(Deserialize, ResetsTheTargetToDefaultsFirst) {
    CServiceConfig config;
    config.SetLogLevel(7);
    config.SetSiteID("old");
    config.MutableProxySettings().SetAddress("proxy");
    ASSERT_TRUE(lmx::Deserialize(u"<ServiceConfig FileCount=\"9\"/>", config));
    EXPECT_EQ(config.LogLevel(), 1u);
    EXPECT_FALSE(config.HasLogLevel());
    EXPECT_EQ(config.SiteID(), "");
    EXPECT_FALSE(config.HasProxySettings());
    EXPECT_EQ(config.FileCount(), 9u);

    TqXmlQuorlManifest::CQuorl manifest;
    manifest.QuorlPackage().append();
    ASSERT_TRUE(TqXmlQuorlManifest::ParseQuorlManifest(manifest, "<Quorl/>"));
    EXPECT_EQ(manifest.QuorlPackage().size(), 0u);
}

// The UTF-16 writer names UTF-16 only in the declaration. Declaration-like text inside SiteID is
// written as an ordinary attribute value with its quotes escaped, and reads back unchanged.
TEST(Serialize, DeclarationNamesUtf16AndNothingElseChanges) {
    CServiceConfig config;
    config.SetSiteID("UTF-8 encoding=\"UTF-8\"");
    std::u16string text;
    int code = -1;
    ASSERT_TRUE(lmx::Serialize(config, text, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<ServiceConfig SchemaVersion=", 0),
              0u);
    EXPECT_NE(text.find(u"SiteID=\"UTF-8 encoding=&quot;UTF-8&quot;\""), std::u16string::npos);

    // What was written reads back the same through the other helper.
    CServiceConfig back;
    ASSERT_TRUE(lmx::Deserialize(text, back));
    EXPECT_EQ(back.SiteID(), config.SiteID());
}

// On failure Serialize leaves the output string as it was. The marshaling error carries no XML
// line.
TEST(Serialize, FailureLeavesTheOutputUnchanged) {
    TqXmlQuorlManifest::CQuorl manifest;
    manifest.QuorlPackage().append();
    std::u16string text = u"before";
    int code = 0;
    std::string error;
    EXPECT_FALSE(lmx::Serialize(manifest, text, &code, &error));
    EXPECT_EQ(text, u"before");
    EXPECT_EQ(code, 46);
    EXPECT_EQ(error.find("XML line: "), std::string::npos);
}

// Each case stores a value XML cannot carry: a control character, NUL, U+FFFF as UTF-8 bytes, or
// an escape character in a text child. Writing fails with 35, names the attribute or child,
// reports xml_line -1 and leaves the output untouched.
TEST(Serialize, ValuesXmlCannotCarryAreRefused) {
    const struct {
        const char* label;
        void (*set)(CServiceConfig&);
        const char* item;
    } cases[] = {
        {"control in an attribute", [](CServiceConfig& c) { c.SetSiteID(std::string("a\x01") + "b"); },
         "SiteID"},
        {"NUL in an attribute", [](CServiceConfig& c) { c.SetSiteID(std::string("a\0b", 3)); }, "SiteID"},
        {"U+FFFF in a nested attribute",
         [](CServiceConfig& c) { c.MutableProxySettings().SetAddress("\xEF\xBF\xBF"); }, "Address"},
        {"control in a text child", [](CServiceConfig& c) { c.SetSSD("\x1B[0m"); }, "SSD"},
    };
    for (const auto& c : cases) {
        CServiceConfig config;
        c.set(config);
        std::u16string text = u"before";
        int code = 0;
        std::string error;
        EXPECT_FALSE(lmx::Serialize(config, text, &code, &error)) << c.label;
        EXPECT_EQ(code, 35) << c.label;
        EXPECT_EQ(lmx::last_error().item, c.item) << c.label;
        EXPECT_EQ(lmx::last_error().xml_line, -1) << c.label;
        EXPECT_EQ(text, u"before") << c.label;
    }

    // Tab, line breaks and every other character XML allows are written and read back.
    CServiceConfig config;
    // Besides tab and line breaks, the value holds a two-byte, a three-byte and a four-byte UTF-8
    // sequence. The last becomes a surrogate pair in UTF-16, so the round trip also checks pairing
    // and unpairing.
    config.SetSiteID("a\tb\nc\rd \xC2\x85 \xEF\xBF\xBD \xF0\x9F\x98\x80");
    std::u16string text;
    ASSERT_TRUE(lmx::Serialize(config, text));
    CServiceConfig back;
    ASSERT_TRUE(lmx::Deserialize(text, back)) << lmx::last_error_text();
    EXPECT_EQ(back.SiteID(), config.SiteID());
}

// Narrow text is read up to its first NUL. The bytes after it are never seen, and the parse
// succeeds.
TEST(Deserialize, NullCharacterEndsTheNarrowText) {
    const char text[] = "<Quorl/>\0garbage";
    TqXmlQuorlManifest::CQuorl manifest;
    int code = -1;
    EXPECT_TRUE(TqXmlQuorlManifest::ParseQuorlManifest(manifest, text, &code));
    EXPECT_EQ(code, 0);
}

}  // namespace
