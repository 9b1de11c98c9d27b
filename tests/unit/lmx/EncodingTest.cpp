// Encoding detection and the XML declaration.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;
using lmx::test::Utf16Bytes;
using TqXmlServiceConfig::CServiceConfig;

// One row: the raw bytes given to Read and the code expected, where 0 means the document is read.
struct EncodingCase {
    const char* label;
    std::string bytes;
    int code;
};

// Puts the declaration (empty for none) before a root whose SiteID holds a two-byte UTF-8
// sequence, so each case also carries a multi-byte value through decoding.
std::string WithSiteId(std::string_view declaration) {
    return std::string(declaration) + "<ServiceConfig SiteID=\"s\xC3\xA9\"/>";
}

// Parameterized suite; the instantiation below names each case by its label.
class EncodingTable : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTable, ReadsOrRefusesWithItsCode) {
    CServiceConfig config;
    EXPECT_EQ(Read(GetParam().bytes, config), GetParam().code) << lmx::last_error_text();
}

const std::u16string kUtf16Doc =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><ServiceConfig SiteID=\"s\u00E9\"/>";

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingTable,
    testing::Values(
        EncodingCase{"utf8_plain", WithSiteId(""), 0},
        EncodingCase{"utf8_declared_lower_case", WithSiteId("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), 0},
        EncodingCase{"utf8_byte_order_mark", "\xEF\xBB\xBF" + WithSiteId("<?xml version='1.1'?>"), 0},
        EncodingCase{"ef_without_mark", "\xEF\xBB" + WithSiteId(""), 6},
        EncodingCase{"first_byte_letter", "A<ServiceConfig/>", 6},
        EncodingCase{"utf16le_no_mark", Utf16Bytes(kUtf16Doc), 0},
        EncodingCase{"utf16le_mark", Utf16Bytes(u"\uFEFF" + kUtf16Doc), 0},
        EncodingCase{"utf16be_mark", Utf16Bytes(u"\uFEFF" + kUtf16Doc, true), 0},
        EncodingCase{"utf16be_no_mark", Utf16Bytes(kUtf16Doc, true), 0},
        EncodingCase{"utf16_declaring_utf8",
                     Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ServiceConfig/>"), 15},
        EncodingCase{"utf8_declaring_utf16", WithSiteId("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), 15},
        EncodingCase{"ff_with_bad_continuation", "\xFF\xFE\x00\x00", 6},
        EncodingCase{"unknown_encoding_name", WithSiteId("<?xml version=\"1.0\" encoding=\"EBCDIC\"?>"), 6},
        EncodingCase{"latin1_declared",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ServiceConfig SiteID=\"s\xE9\"/>", 0},
        EncodingCase{"ascii_on_utf16",
                     Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><ServiceConfig/>"), 15},
        EncodingCase{
            "ucs2_declared",
            Utf16Bytes(
                u"<?xml version=\"1.0\" encoding=\"ISO-10646-UCS-2\"?><ServiceConfig SiteID=\"s\u00E9\"/>"),
            0},
        EncodingCase{"ucs2_refuses_surrogates",
                     Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"ISO-10646-UCS-2\"?><ServiceConfig "
                                u"SiteID=\"\U0001F600\"/>"),
                     6},
        EncodingCase{"utf16_unpaired_high_surrogate",
                     Utf16Bytes(std::u16string(u"<ServiceConfig SiteID=\"") + char16_t(0xD800) + u"x\"/>"),
                     6},
        EncodingCase{"utf16_lone_low_surrogate",
                     Utf16Bytes(std::u16string(u"<ServiceConfig SiteID=\"") + char16_t(0xDC00) + u"\"/>"), 6},
        EncodingCase{"utf16_cut_in_half_a_character", Utf16Bytes(u"<ServiceConfig SiteID=\"a").append("<"),
                     6},
        EncodingCase{"invalid_utf8_in_value", "<ServiceConfig SiteID=\"\xC3\x28\"/>", 6},
        EncodingCase{"overlong_utf8", "<ServiceConfig SiteID=\"\xC0\xAF\"/>", 6},
        EncodingCase{"utf8_encoded_surrogate", "<ServiceConfig SiteID=\"\xED\xA0\x80\"/>", 6},
        EncodingCase{"empty_input", "", 34},
        EncodingCase{"version_2", WithSiteId("<?xml version=\"2.0\"?>"), 14},
        EncodingCase{"no_version", WithSiteId("<?xml encoding=\"UTF-8\"?>"), 13},
        EncodingCase{"standalone_no", WithSiteId("<?xml version=\"1.0\" standalone=\"no\"?>"), 13},
        EncodingCase{"standalone_yes",
                     WithSiteId("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"), 0},
        EncodingCase{"encoding_after_standalone",
                     WithSiteId("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>"), 13},
        EncodingCase{"declaration_not_closed", WithSiteId("<?xml version=\"1.0\" >"), 13},
        EncodingCase{"declaration_not_first", " <?xml version=\"1.0\"?><ServiceConfig/>", 13},
        EncodingCase{"declaration_after_comment", "<!-- c --><?xml version=\"1.0\"?><ServiceConfig/>", 13},
        EncodingCase{"other_instruction_first", "<?xml-stylesheet href=\"a\"?><ServiceConfig/>", 0},
        // Characters XML 1.0 does not allow are refused, raw or as references.
        EncodingCase{"raw_control_in_attribute",
                     "<ServiceConfig SiteID=\"a\x01"
                     "b\"/>",
                     23},
        EncodingCase{"nul_in_attribute", std::string("<ServiceConfig SiteID=\"a") + '\0' + "b\"/>", 23},
        EncodingCase{"raw_control_in_text", "<ServiceConfig><SSD>\x1F</SSD></ServiceConfig>", 23},
        EncodingCase{"raw_control_in_comment", "<!-- \x07 --><ServiceConfig/>", 23},
        EncodingCase{"raw_u_fffe_in_attribute", "<ServiceConfig SiteID=\"\xEF\xBF\xBE\"/>", 23},
        EncodingCase{"raw_control_in_utf16", Utf16Bytes(u"<ServiceConfig SiteID=\"\u0001\"/>"), 23},
        EncodingCase{"raw_control_in_latin1",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ServiceConfig SiteID=\"\x02\"/>", 23},
        EncodingCase{"control_reference_in_attribute", "<ServiceConfig SiteID=\"&#1;\"/>", 28},
        EncodingCase{"control_hex_reference_in_text", "<ServiceConfig><SSD>&#x1F;</SSD></ServiceConfig>", 29},
        EncodingCase{"u_ffff_reference", "<ServiceConfig SiteID=\"&#xFFFF;\"/>", 28},
        EncodingCase{"control_reference_in_entity",
                     "<!DOCTYPE s [<!ENTITY c \"&#x8;\">]><ServiceConfig SiteID=\"&c;\"/>", 9},
        EncodingCase{"allowed_white_space_and_edges",
                     "<ServiceConfig SiteID=\"\t\r\n&#9;&#xA;&#xD;&#x85;\xEF\xBF\xBD&#x10FFFF;\x7F\"/>", 0},
        // A defect after the root element spoils the document as well.
        EncodingCase{"utf16_odd_trailing_byte", Utf16Bytes(u"<ServiceConfig/>").append("\n"), 6},
        EncodingCase{"bad_utf8_after_root", "<ServiceConfig/>\xFF", 6},
        EncodingCase{"control_after_root", "<ServiceConfig/>\n\x01", 23}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.label); });

// Each input holds the same SiteID in a different encoding: UTF-8, two UTF-16 forms, and Latin-1
// declared in lower case. Every one of them yields the same three UTF-8 bytes.
TEST(Encoding, TextFromEveryEncodingArrivesAsUtf8) {
    const std::string expected = "s\xC3\xA9";
    for (const std::string& bytes :
         {WithSiteId(""), Utf16Bytes(kUtf16Doc), Utf16Bytes(u"\uFEFF" + kUtf16Doc, true),
          std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ServiceConfig SiteID=\"s\xE9\"/>")}) {
        CServiceConfig config;
        ASSERT_EQ(Read(bytes, config), 0);
        EXPECT_EQ(config.SiteID(), expected);
    }
    CServiceConfig config;
    // In UTF-16 this character is a surrogate pair, and the expected value is its single four-byte
    // UTF-8 sequence.
    ASSERT_EQ(Read(Utf16Bytes(u"<ServiceConfig SiteID=\"\U0001F600\"/>"), config), 0);
    EXPECT_EQ(config.SiteID(), "\xF0\x9F\x98\x80");  // the pair became one character
}

TEST(Encoding, DefectIsReportedAtItsLine) {
    CServiceConfig config;
    EXPECT_EQ(Read(std::string("<ServiceConfig>\n<SSD>a</SSD>\n\x01</ServiceConfig>"), config), 23);
    EXPECT_EQ(lmx::last_error().xml_line, 3);
    // Beyond the root the document was read whole, yet it is refused, at the defect's line.
    EXPECT_EQ(Read(std::string("<ServiceConfig SiteID=\"x\"/>\n\n\x01"), config), 23);
    // A defect past the end of the root is reported with the root element as its item.
    EXPECT_EQ(lmx::last_error().item, "ServiceConfig");
    EXPECT_EQ(lmx::last_error().xml_line, 3);
}

}  // namespace
