// The writer: declaration, layout and escaping.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/XmlWriter.h"

namespace {

TEST(Writer, Declaration) {
    const struct {
        unsigned options;
        const char* expected;
    } cases[] = {
        {0, ""},
        {lmx::c_xml_writer::write_declaration, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {lmx::c_xml_writer::write_declaration | lmx::c_xml_writer::write_standalone,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The constructor writes the declaration itself, so the output is checked right after
        // construction with no element written; with options 0 nothing at all is written, and the
        // standalone flag adds standalone="yes" inside the declaration.
        lmx::c_xml_writer writer(out, "\t", "\n", c.options);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Writer, Escaping) {
    // Quotes, apostrophes, '&' and '<' become entities; '>' changes only after ']' from the third
    // character on, so "x]>" gives "x]&gt;" while "]>" stays; control characters and valid UTF-8
    // pass unchanged, and output stops at the first malformed sequence.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b", "a&quot;b"},
        {"it's", "it&apos;s"},
        {"a&b", "a&amp;b"},
        {"a<b", "a&lt;b"},
        {"a>b", "a>b"},     // after a letter: unchanged
        {"]>", "]>"},       // among the first two characters
        {"x]>", "x]&gt;"},  // after ']' at the third position
        {"a]]>b", "a]]&gt;b"},
        {"tab\there\x01", "tab\there\x01"},  // control characters as they are
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"ok\xED\xA0\x80rest", "ok"},  // text ends at a malformed sequence (a lone surrogate)
    };
    for (const auto& c : cases) {
        std::string out;
        lmx::c_xml_writer::append_escaped(out, c.value);
        EXPECT_EQ(out, c.written) << c.value;
    }
}

TEST(Writer, LayoutWithIndentation) {
    std::string out;
    // With only the output given, the writer emits the declaration, indents each level with a tab
    // and ends lines with "\n", as the expected text shows.
    lmx::c_xml_writer writer(out);
    writer.start_tag_open("A");
    writer.attribute("n", int64_t{-5});
    writer.attribute("b", true);
    // Closing with content puts the children on their own indented lines, while
    // start_tag_close_empty ends the element with "/>" on one line.
    writer.start_tag_close_with_content();
    writer.start_tag_open("B");
    writer.attribute("s", std::string_view("x\"y"));
    writer.start_tag_close_empty();
    writer.text_element("T", "a<b");
    writer.end_tag("A");
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<A n=\"-5\" b=\"true\">\n"
              "\t<B s=\"x&quot;y\"/>\n"
              "\t<T>a&lt;b</T>\n"
              "</A>\n");
}

}  // namespace
