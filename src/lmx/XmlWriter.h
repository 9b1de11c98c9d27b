#pragma once
// The writer the bindings fill: indentation, attribute values and escaping.

#include <cstdint>
#include <string>
#include <string_view>

namespace lmx {

class c_xml_writer {
public:
    enum : unsigned { write_declaration = 1u << 0, write_standalone = 1u << 1 };

    // With write_declaration set, the XML declaration is written at once.
    explicit c_xml_writer(std::string& output, std::string_view indent = "\t",
                          std::string_view line_end = "\n", unsigned options = write_declaration);

    void start_tag_open(std::string_view name);
    void attribute(std::string_view name, std::string_view text);  // escaped here
    void attribute(std::string_view name, bool value);
    void attribute(std::string_view name, int64_t value);
    void attribute(std::string_view name, uint64_t value);
    // Ends the open start tag: as an empty-element tag, or as a start tag whose content
    // follows one level deeper.
    void start_tag_close_empty();
    void start_tag_close_with_content();
    void end_tag(std::string_view name);
    // A text-only element on one line.
    void text_element(std::string_view name, std::string_view text);

    // Appends text escaped for an attribute value or element content. Text ends at its first
    // malformed UTF-8 sequence, so the output is always well-formed.
    static void append_escaped(std::string& out, std::string_view text);

private:
    void write_indent();

    std::string& out_;
    std::string indent_;
    std::string line_end_;
    int depth_ = 0;
};

}  // namespace lmx
