/*
 * Writes indented XML text into a caller-owned string, one call per piece of markup. A caller
 * opens a start tag, adds attributes, then closes it either as an empty element or as a start tag
 * with content, which raises depth_ by one; each such tag must later be matched by end_tag.
 * Indentation and line ends are copied into every line, and every attribute value and text node
 * goes through append_escaped.
 */
#include "lmx/XmlWriter.h"

#include "lmx/Utf8.h"
#include "lmx/ValueSyntax.h"

namespace lmx {

c_xml_writer::c_xml_writer(std::string& output, std::string_view indent, std::string_view line_end,
                           unsigned options)
    : out_(output), indent_(indent), line_end_(line_end) {
    // The declaration goes out before any element. write_standalone only matters together with
    // write_declaration: both bits give `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>`
    // followed by line_end_.
    if (options & write_declaration) {
        out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"");
        if (options & write_standalone) out_.append(" standalone=\"yes\"");
        out_.append("?>").append(line_end_);
    }
}

void c_xml_writer::write_indent() {
    for (int i = 0; i < depth_; ++i) out_.append(indent_);
}

// The tag stays open so that attribute calls can extend it; one of the two start_tag_close calls
// must follow.
void c_xml_writer::start_tag_open(std::string_view name) {
    write_indent();
    out_.push_back('<');
    out_.append(name);
}

// The name is written as given; only the value is escaped.
void c_xml_writer::attribute(std::string_view name, std::string_view text) {
    out_.push_back(' ');
    out_.append(name).append("=\"");
    append_escaped(out_, text);
    out_.push_back('"');
}

void c_xml_writer::attribute(std::string_view name, bool value) {
    out_.push_back(' ');
    out_.append(name).append("=\"");
    append_boolean(out_, value);
    out_.push_back('"');
}

void c_xml_writer::attribute(std::string_view name, int64_t value) {
    out_.push_back(' ');
    out_.append(name).append("=\"");
    append_integer(out_, value);
    out_.push_back('"');
}

void c_xml_writer::attribute(std::string_view name, uint64_t value) {
    out_.push_back(' ');
    out_.append(name).append("=\"");
    append_integer(out_, value);
    out_.push_back('"');
}

void c_xml_writer::start_tag_close_empty() {
    out_.append("/>").append(line_end_);
}

void c_xml_writer::start_tag_close_with_content() {
    out_.push_back('>');
    out_.append(line_end_);
    ++depth_;
}

// Depth drops before indenting, so the end tag lines up with its start tag: a start tag opened at
// depth 1 raises depth_ to 2, and its end tag is written at depth 1 again.
void c_xml_writer::end_tag(std::string_view name) {
    --depth_;
    write_indent();
    out_.append("</").append(name).push_back('>');
    out_.append(line_end_);
}

// The depth is left unchanged, so siblings that follow stay at the same indentation.
void c_xml_writer::text_element(std::string_view name, std::string_view text) {
    write_indent();
    out_.push_back('<');
    out_.append(name).push_back('>');
    append_escaped(out_, text);
    out_.append("</").append(name).push_back('>');
    out_.append(line_end_);
}

void c_xml_writer::append_escaped(std::string& out, std::string_view text) {
    // Anything from the first invalid UTF-8 byte onward is dropped before escaping starts.
    text = text.substr(0, valid_utf8_prefix(text.data(), text.size()));
    // run marks where the current stretch of unescaped characters starts. For "a<b", "a" and
    // "&lt;" are appended and run becomes 2; the final append then adds "b".
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string_view replacement;
        switch (c) {
            case '"':
                replacement = "&quot;";
                break;
            case '\'':
                replacement = "&apos;";
                break;
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                replacement = "&lt;";
                break;
            // For "]]>" this writes "]]&gt;".
            case '>':
                // Only where it could close a CDATA-like "]]>".
                if (i >= 2 && text[i - 1] == ']') replacement = "&gt;";
                break;
            default:
                break;
        }
        if (replacement.empty()) continue;
        out.append(text.substr(run, i - run)).append(replacement);
        run = i + 1;
    }
    out.append(text.substr(run));
}

}  // namespace lmx
