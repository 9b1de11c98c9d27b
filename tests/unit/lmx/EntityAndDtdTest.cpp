// The document type declaration, entities, references and the markup below the binding.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;
using TqXmlServiceConfig::CServiceConfig;

// One row: a document, the expected code, and the SiteID read when the code is 0.
struct MarkupCase {
    const char* label;
    std::string document;
    int code;
    std::string site_id;  // expected SiteID when the code is 0
};

class MarkupTable : public testing::TestWithParam<MarkupCase> {};

// SiteID is compared only on success, so failing rows leave site_id empty.
TEST_P(MarkupTable, ReadsOrRefusesWithItsCode) {
    CServiceConfig config;
    const int code = Read(GetParam().document, config);
    ASSERT_EQ(code, GetParam().code) << lmx::last_error_text();
    if (code == 0) {
        EXPECT_EQ(config.SiteID(), GetParam().site_id);
    }
}

// Wraps an internal subset in a DOCTYPE and puts site_id, references and all, into the root's
// SiteID attribute.
std::string WithDtd(std::string_view subset, std::string_view site_id) {
    return "<!DOCTYPE ServiceConfig [" + std::string(subset) + "]><ServiceConfig SiteID=\"" +
           std::string(site_id) + "\"/>";
}

// Nested entities expand in place: a gives x, then b as "A&", then x, which is "xA&x". The first
// declaration of a name wins, and other declarations (parameter entities included) are skipped. An
// external subset is accepted without its content being read, while SYSTEM and PUBLIC entity
// declarations give 17 even when unused. A bad entity value gives 33, an undeclared entity 41, and
// recursion or a misplaced DOCTYPE 9. NEL and U+2028 references become "\n", and bad character
// references give 28. Input cut inside the root gives 34, but 5 while skipping an unknown element.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTable,
    testing::Values(
        MarkupCase{"internal_entity", WithDtd("<!ENTITY v \"Ostrel\">", "&v; site"), 0, "Ostrel site"},
        MarkupCase{"nested_entities", WithDtd("<!ENTITY a \"x&b;x\"><!ENTITY b \"&#65;&amp;\">", "&a;"), 0,
                   "xA&x"},
        MarkupCase{"first_declaration_binds", WithDtd("<!ENTITY v \"one\"><!ENTITY v \"two\">", "&v;"), 0,
                   "one"},
        MarkupCase{"other_declarations_skipped",
                   WithDtd("<!ELEMENT ServiceConfig ANY><!ATTLIST ServiceConfig SiteID CDATA \"a>b\">"
                           "<!-- note --><?pi x?><!ENTITY % p \"x\">%p;<!NOTATION n SYSTEM \"n\">",
                           "x"),
                   0, "x"},
        MarkupCase{"external_subset_not_read",
                   "<!DOCTYPE ServiceConfig SYSTEM \"http://127.0.0.1/x.dtd\"><ServiceConfig/>", 0, ""},
        MarkupCase{"system_entity", WithDtd("<!ENTITY e SYSTEM \"file:///etc/passwd\">", "&e;"), 17, ""},
        MarkupCase{"public_entity", WithDtd("<!ENTITY e PUBLIC \"-//x\" \"y.ent\">", "x"), 17, ""},
        MarkupCase{"unquoted_entity_value", WithDtd("<!ENTITY e x>", "x"), 33, ""},
        MarkupCase{"undeclared_entity", "<ServiceConfig SiteID=\"&nope;\"/>", 41, ""},
        MarkupCase{"self_recursive_entity", WithDtd("<!ENTITY a \"x&a;\">", "&a;"), 9, ""},
        MarkupCase{"mutually_recursive_entities", WithDtd("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">", "&a;"), 9,
                   ""},
        MarkupCase{"entity_with_markup", WithDtd("<!ENTITY m \"<x/>\">", "&m;"), 33, ""},
        MarkupCase{"second_doctype", "<!DOCTYPE a><!DOCTYPE b><ServiceConfig/>", 9, ""},
        MarkupCase{"doctype_inside_root", "<ServiceConfig><!DOCTYPE b></ServiceConfig>", 9, ""},
        MarkupCase{"doctype_after_root", "<ServiceConfig><Unknown><!DOCTYPE b></Unknown></ServiceConfig>", 9,
                   ""},
        MarkupCase{"bad_subset_item", WithDtd("junk", "x"), 9, ""},
        MarkupCase{"predefined_entities", "<ServiceConfig SiteID=\"&lt;&gt;&amp;&apos;&quot;\"/>", 0,
                   "<>&'\""},
        MarkupCase{"character_references", "<ServiceConfig SiteID=\"&#x41;&#66;&#x1F600;&#x10FFFF;\"/>", 0,
                   "AB\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        MarkupCase{"nel_and_line_separator", "<ServiceConfig SiteID=\"a&#133;b&#x2028;c\"/>", 0, "a\nb\nc"},
        MarkupCase{"reference_to_nul", "<ServiceConfig SiteID=\"&#0;\"/>", 28, ""},
        MarkupCase{"reference_to_surrogate", "<ServiceConfig SiteID=\"&#xD800;\"/>", 28, ""},
        MarkupCase{"reference_beyond_unicode", "<ServiceConfig SiteID=\"&#x110000;\"/>", 28, ""},
        MarkupCase{"unterminated_reference", "<ServiceConfig SiteID=\"a&amp b\"/>", 28, ""},
        MarkupCase{"whitespace_kept_in_strings", "<ServiceConfig SiteID=\" a\tb\n \"/>", 0, " a\tb\n "},
        MarkupCase{"comments_and_instructions",
                   "<!-- before --><?app x?><ServiceConfig SiteID=\"x\"><!-- in --><?app "
                   "y?></ServiceConfig><!-- after -->",
                   0, "x"},
        MarkupCase{"double_dash_in_comment", "<!-- a -- b --><ServiceConfig/>", 8, ""},
        MarkupCase{"unterminated_comment", "<ServiceConfig><!-- a", 34, ""},
        MarkupCase{"text_before_root", " hello<ServiceConfig/>", 23, ""},
        MarkupCase{"less_than_in_value", "<ServiceConfig SiteID=\"a<b\"/>", 23, ""},
        MarkupCase{"unquoted_value", "<ServiceConfig SiteID=a/>", 23, ""},
        MarkupCase{"junk_after_slash", "<ServiceConfig/ >", 12, ""},
        MarkupCase{"attributes_not_separated", "<ServiceConfig SiteID=\"a\"LogLevel=\"1\"/>", 23, ""},
        MarkupCase{"cut_inside_start_tag", "<ServiceConfig SiteID=\"a\"", 34, ""},
        MarkupCase{"cut_inside_content", "<ServiceConfig>", 34, ""},
        MarkupCase{"cut_while_skipping", "<ServiceConfig><Unknown><x>", 5, ""},
        MarkupCase{"mismatched_end_while_skipping",
                   "<ServiceConfig><Unknown><x></y></Unknown></ServiceConfig>", 23, ""},
        MarkupCase{"no_root_at_all", "<!-- only a comment -->", 34, ""}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.label); });

// Text content joins plain text, a CDATA section taken literally, an entity and a character
// reference, while the comment adds nothing: "a" + "<&x>" + "E" + "A" + "b".
TEST(Markup, CdataAndReferencesInTextContent) {
    CServiceConfig config;
    ASSERT_EQ(Read("<!DOCTYPE s [<!ENTITY e \"E\">]><ServiceConfig><SSD>a<![CDATA[<&x>]]>&e;&#x41;<!-- c "
                   "-->b</SSD></ServiceConfig>",
                   config),
              0)
        << lmx::last_error_text();
    EXPECT_EQ(config.SSD(), "a<&x>EAb");
}

// Skipping an unknown element does not skip its references, so an undeclared entity in its text or
// in an attribute fails with 41.
TEST(Markup, UndeclaredEntityInSkippedContentStillFails) {
    CServiceConfig config;
    EXPECT_EQ(Read("<ServiceConfig><Unknown>&nope;</Unknown></ServiceConfig>", config), 41);
    EXPECT_EQ(Read("<ServiceConfig><Unknown a=\"&nope;\"/></ServiceConfig>", config), 41);
}

TEST(Namespaces, PrefixesResolveAndDefaultNamespaceHidesElements) {
    CServiceConfig config;
    // A prefix bound to no namespace would be unusual, but a prefixed root in a real
    // namespace is not the root the binding expects.
    EXPECT_EQ(Read("<p:ServiceConfig xmlns:p=\"urn:x\"/>", config), 16);
    // A default namespace on the root, or an undeclared prefix, also gives 16.
    EXPECT_EQ(Read("<ServiceConfig xmlns=\"urn:x\"/>", config), 16);
    EXPECT_EQ(Read("<undeclared:ServiceConfig/>", config), 16);
    // A child in a default namespace is an unknown element: skipped.
    CServiceConfig hidden;
    ASSERT_EQ(Read("<ServiceConfig><SSD xmlns=\"urn:x\">hidden</SSD></ServiceConfig>", hidden), 0);
    // HasSSD is false, which shows the skipped element's text was not bound to SSD.
    EXPECT_FALSE(hidden.HasSSD());
    // The default namespace declared on the parent applies to the child; xmlns="" undoes it.
    ASSERT_EQ(Read("<ServiceConfig xmlns=\"\"><SSD>seen</SSD></ServiceConfig>", config), 0);
    EXPECT_EQ(config.SSD(), "seen");
    CServiceConfig prefixed;
    // A prefixed SSD in a declared namespace is likewise an unknown element and is skipped.
    ASSERT_EQ(Read("<ServiceConfig xmlns:q=\"urn:q\"><q:SSD>no</q:SSD></ServiceConfig>", prefixed), 0);
    EXPECT_FALSE(prefixed.HasSSD());
}

// The xsi attributes, including xsi:type and xsi:nil, neither change nor block the read, and the
// plain LogLevel attribute next to them is still bound.
TEST(Namespaces, SchemaInstanceAttributesAreIgnored) {
    CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xsi:noNamespaceSchemaLocation=\"ServiceConfig.xsd\" xsi:type=\"Other\" xsi:nil=\"true\" "
                   "LogLevel=\"4\"/>",
                   config),
              0);
    EXPECT_EQ(config.LogLevel(), 4u);
}

}  // namespace
