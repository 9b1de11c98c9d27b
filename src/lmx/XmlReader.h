#pragma once
// The XML reader the bindings pull their document from: it decodes the input into UTF-8,
// checks the declaration, and hands out tags one at a time. Comments, processing
// instructions, the document type declaration and character data between elements are dealt
// with here; what the tags mean is the binding's business.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lmx/ByteSource.h"
#include "lmx/EntityTable.h"

namespace lmx {

// Appends a referenced character; NEL and LINE SEPARATOR become line feeds.
void append_character(std::string& out, uint32_t code_point);

struct c_attribute {
    std::string_view name;  // qualified name as written
    std::string value;      // references resolved
};

class c_xml_reader {
public:
    enum class c_event { start_tag, end_tag };

    explicit c_xml_reader(c_read& source);
    c_xml_reader(const c_xml_reader&) = delete;
    c_xml_reader& operator=(const c_xml_reader&) = delete;
    virtual ~c_xml_reader() = default;

    // Reads the prolog and the root element's start tag.
    int read_root_start();
    // Within element content: the next start or end tag. Character data, comments, processing
    // instructions and CDATA sections on the way are passed over. end_of_data_code is the
    // code to give when the data ends first.
    int next_tag(c_event& event, int end_of_data_code);
    // After a start tag: passes over the element with everything in it.
    int skip_element();
    // After a start tag: the element's text content, references resolved, up to and including
    // its end tag (whose name name() then gives). An empty-element tag gives empty text.
    int read_text(std::string& text);
    // After the root element: 0 when the rest of the input is made of characters XML allows,
    // else the code of its first defect.
    int read_document_end();

    // The tag just read.
    std::string_view name() const { return name_; }
    std::string_view local_name() const;
    bool is_empty_tag() const { return empty_; }
    // Whether the last failure came while reading a start tag (its name is name()).
    bool in_start_tag() const { return in_start_tag_; }
    size_t attribute_count() const { return attribute_count_; }
    const c_attribute& attribute(size_t index) const { return attributes_[index]; }
    // Whether the start tag just read names an element in no namespace.
    bool in_no_namespace() const;

    // Brackets an element the binding reads, so that its namespace declarations apply to
    // its children.
    void enter_element();
    void leave_element();

    // Line of the input the reader stands on, counting from 1.
    long line() const;

private:
    int setup(c_read& source);
    int read_declaration(bool sixteen_bit_guess);
    int apply_declared_encoding(std::string_view name, bool sixteen_bit_guess);
    int decode(int encoding);

    int end_code(int normal) {
        cur_ = end_;
        return pending_error_ ? pending_error_ : normal;
    }
    bool starts_with(std::string_view text) const {
        return static_cast<size_t>(end_ - cur_) >= text.size() && std::string_view(cur_, text.size()) == text;
    }
    bool skip_space();
    std::string_view scan_name();

    int parse_start_tag();
    int parse_end_tag();
    int read_attribute_value(std::string& value);
    int skip_comment();
    int skip_processing_instruction();
    int read_cdata(std::string* text);
    int parse_doctype();
    int skip_internal_subset();
    int parse_entity_declaration();
    int skip_markup_declaration();
    int skip_declaration_rest();
    int read_quoted(std::string_view& literal, int bad_code);

    // References: p points after the '&'.
    int resolve_reference(const char*& p, const char* end, std::string& out, int bad_code);
    int append_with_references(const char* p, const char* end, std::string& out, int bad_code);
    int check_references(const char* p, const char* end);
    static int parse_character_reference(const char*& p, const char* end, uint32_t& code_point);

    // The input; cur_ walks from begin_ to end_ over UTF-8 text.
    const uint8_t* raw_ = nullptr;
    size_t raw_length_ = 0;
    size_t raw_offset_ = 0;  // after the byte-order mark
    std::string owned_raw_;
    std::string decoded_;
    const char* begin_ = nullptr;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    int setup_error_ = 0;
    int pending_error_ = 0;  // the input could be decoded only up to end_

    bool seen_doctype_ = false;
    c_entity_table entities_;
    std::vector<std::string_view> expanding_;
    size_t expansion_budget_ = 0;

    std::string_view name_;
    bool empty_ = false;
    bool in_start_tag_ = false;
    bool has_namespace_declarations_ = false;
    std::vector<c_attribute> attributes_;
    size_t attribute_count_ = 0;

    std::vector<std::pair<std::string_view, std::string>> namespaces_;
    std::vector<size_t> namespace_marks_;
    std::vector<std::string_view> open_elements_;
};

namespace detail {
struct c_memory_source_holder {
    c_memory_source_holder(const void* data, size_t length) : source(data, length) {}
    c_read_memory source;
};
}  // namespace detail

// A reader over a caller-owned buffer, which must outlive the reader.
class c_xml_reader_memory : private detail::c_memory_source_holder, public c_xml_reader {
public:
    c_xml_reader_memory(const void* data, size_t length)
        : detail::c_memory_source_holder(data, length), c_xml_reader(source) {}
};

}  // namespace lmx
