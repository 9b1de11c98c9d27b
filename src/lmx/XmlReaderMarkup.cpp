// The reader's markup side: tags, comments, processing instructions, CDATA, content.
#include <array>
#include <cstring>

#include "lmx/BindingErrorCodes.h"
#include "lmx/XmlReader.h"

namespace lmx {
namespace {

// Name characters: ASCII letters, digits, '_', ':', '-', '.', and every byte of a multi-byte
// character (the input is well-formed UTF-8 by now).
constexpr std::array<bool, 256> make_name_table() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == ':' || c == '-' || c == '.' || c >= 0x80;
    return table;
}
constexpr auto kNameChar = make_name_table();

bool is_name_start(char c) {
    const auto u = static_cast<uint8_t>(c);
    return kNameChar[u] && !(u >= '0' && u <= '9') && u != '-' && u != '.';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool equals_xml_ignoring_case(std::string_view name) {
    return name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

}  // namespace

std::string_view c_xml_reader::scan_name() {
    const char* start = cur_;
    if (cur_ < end_ && is_name_start(*cur_)) {
        ++cur_;
        while (cur_ < end_ && kNameChar[static_cast<uint8_t>(*cur_)]) ++cur_;
    }
    return {start, static_cast<size_t>(cur_ - start)};
}

int c_xml_reader::read_quoted(std::string_view& literal, int bad_code) {
    if (cur_ >= end_ || (*cur_ != '"' && *cur_ != '\'')) return bad_code;
    const char quote = *cur_++;
    const char* close = static_cast<const char*>(std::memchr(cur_, quote, static_cast<size_t>(end_ - cur_)));
    if (!close) {
        cur_ = end_;
        return bad_code;
    }
    literal = {cur_, static_cast<size_t>(close - cur_)};
    cur_ = close + 1;
    return ELMX_OK;
}

int c_xml_reader::read_root_start() {
    if (setup_error_) return setup_error_;
    for (;;) {
        skip_space();
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ != '<') return ELMX_NOT_WELL_FORMED;  // text before the root element
        ++cur_;
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ == '?') {
            ++cur_;
            if (int code = skip_processing_instruction()) return code;
        } else if (*cur_ == '!') {
            ++cur_;
            if (starts_with("--")) {
                cur_ += 2;
                if (int code = skip_comment()) return code;
            } else if (starts_with("DOCTYPE")) {
                if (seen_doctype_) return ELMX_BAD_DTD;
                cur_ += 7;
                if (int code = parse_doctype()) return code;
            } else {
                return ELMX_NOT_WELL_FORMED;
            }
        } else if (*cur_ == '/') {
            return ELMX_NOT_WELL_FORMED;
        } else {
            seen_doctype_ = true;  // from here on a document type declaration is out of place
            return parse_start_tag();
        }
    }
}

int c_xml_reader::parse_start_tag() {
    // Stays set when the tag turns out malformed.
    in_start_tag_ = true;
    name_ = scan_name();
    attribute_count_ = 0;
    empty_ = false;
    has_namespace_declarations_ = false;
    if (name_.empty()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_NOT_WELL_FORMED;
    for (;;) {
        const bool spaced = skip_space();
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ == '>') {
            ++cur_;
            in_start_tag_ = false;
            return ELMX_OK;
        }
        if (*cur_ == '/') {
            ++cur_;
            if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
            if (*cur_ != '>') return ELMX_END_TAG_SYNTAX;
            ++cur_;
            empty_ = true;
            in_start_tag_ = false;
            return ELMX_OK;
        }
        if (!spaced) return ELMX_NOT_WELL_FORMED;
        const std::string_view attribute_name = scan_name();
        if (attribute_name.empty()) return ELMX_NOT_WELL_FORMED;
        skip_space();
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ != '=') return ELMX_NOT_WELL_FORMED;
        ++cur_;
        skip_space();
        if (attribute_count_ == attributes_.size()) attributes_.emplace_back();
        c_attribute& attribute = attributes_[attribute_count_++];
        attribute.name = attribute_name;
        if (int code = read_attribute_value(attribute.value)) return code;
        if (attribute_name.substr(0, 5) == "xmlns" &&
            (attribute_name.size() == 5 || attribute_name[5] == ':'))
            has_namespace_declarations_ = true;
    }
}

int c_xml_reader::read_attribute_value(std::string& value) {
    if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
    if (*cur_ != '"' && *cur_ != '\'') return ELMX_NOT_WELL_FORMED;
    const char quote = *cur_++;
    const char* close = static_cast<const char*>(std::memchr(cur_, quote, static_cast<size_t>(end_ - cur_)));
    if (!close) return end_code(ELMX_UNEXPECTED_EOM);
    const size_t length = static_cast<size_t>(close - cur_);
    if (std::memchr(cur_, '<', length)) return ELMX_NOT_WELL_FORMED;
    value.clear();
    const char* start = cur_;
    cur_ = close + 1;
    if (!std::memchr(start, '&', length)) {
        value.assign(start, length);
        return ELMX_OK;
    }
    return append_with_references(start, close, value, ELMX_UNABLE_TO_READ_ATTRIBUTE_VALUE);
}

int c_xml_reader::parse_end_tag() {
    name_ = scan_name();
    if (name_.empty()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_NOT_WELL_FORMED;
    skip_space();
    if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
    if (*cur_ != '>') return ELMX_NOT_WELL_FORMED;
    ++cur_;
    return ELMX_OK;
}

int c_xml_reader::skip_comment() {
    // cur_ is after "<!--"; "--" may only appear as part of the closing "-->".
    for (;;) {
        const char* dash = static_cast<const char*>(std::memchr(cur_, '-', static_cast<size_t>(end_ - cur_)));
        if (!dash || dash + 1 >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (dash[1] != '-') {
            cur_ = dash + 1;
            continue;
        }
        if (dash + 2 >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (dash[2] != '>') return ELMX_BAD_COMMENT;
        cur_ = dash + 3;
        return ELMX_OK;
    }
}

int c_xml_reader::skip_processing_instruction() {
    // cur_ is after "<?". The declaration may only stand at the very start of the document.
    const std::string_view target = scan_name();
    if (target.empty()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_NOT_WELL_FORMED;
    if (equals_xml_ignoring_case(target)) return ELMX_BAD_XML_DECL;
    if (cur_ < end_ && !is_space(*cur_) && *cur_ != '?') return ELMX_NOT_WELL_FORMED;
    for (;;) {
        const char* mark = static_cast<const char*>(std::memchr(cur_, '?', static_cast<size_t>(end_ - cur_)));
        if (!mark || mark + 1 >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        cur_ = mark + 1;
        if (*cur_ == '>') {
            ++cur_;
            return ELMX_OK;
        }
    }
}

int c_xml_reader::read_cdata(std::string* text) {
    // cur_ is after "<![CDATA["
    const char* start = cur_;
    for (;;) {
        const char* close =
            static_cast<const char*>(std::memchr(cur_, ']', static_cast<size_t>(end_ - cur_)));
        if (!close || end_ - close < 3) return end_code(ELMX_UNEXPECTED_EOM);
        if (close[1] == ']' && close[2] == '>') {
            if (text) text->append(start, close);
            cur_ = close + 3;
            return ELMX_OK;
        }
        cur_ = close + 1;
    }
}

int c_xml_reader::next_tag(c_event& event, int end_of_data_code) {
    in_start_tag_ = false;
    for (;;) {
        const char* open = static_cast<const char*>(std::memchr(cur_, '<', static_cast<size_t>(end_ - cur_)));
        const char* text_end = open ? open : end_;
        if (text_end != cur_ && std::memchr(cur_, '&', static_cast<size_t>(text_end - cur_))) {
            if (int code = check_references(cur_, text_end)) return code;
        }
        if (!open) return end_code(end_of_data_code);
        cur_ = open + 1;
        if (cur_ >= end_) return end_code(end_of_data_code);
        switch (*cur_) {
            case '/':
                ++cur_;
                event = c_event::end_tag;
                return parse_end_tag();
            case '?':
                ++cur_;
                if (int code = skip_processing_instruction()) return code;
                break;
            case '!':
                ++cur_;
                if (starts_with("--")) {
                    cur_ += 2;
                    if (int code = skip_comment()) return code;
                } else if (starts_with("[CDATA[")) {
                    cur_ += 7;
                    if (int code = read_cdata(nullptr)) return code;
                } else if (starts_with("DOCTYPE")) {
                    return ELMX_BAD_DTD;
                } else {
                    return ELMX_NOT_WELL_FORMED;
                }
                break;
            default:
                event = c_event::start_tag;
                return parse_start_tag();
        }
    }
}

int c_xml_reader::skip_element() {
    if (empty_) return ELMX_OK;
    // Names only, as views into the input: memory stays in proportion to the input however
    // deep the skipped content nests.
    open_elements_.clear();
    open_elements_.push_back(name_);
    while (!open_elements_.empty()) {
        c_event event;
        if (int code = next_tag(event, ELMX_BADLY_FORMED)) return code;
        if (event == c_event::start_tag) {
            if (!empty_) open_elements_.push_back(name_);
        } else {
            if (name_ != open_elements_.back()) return ELMX_NOT_WELL_FORMED;
            open_elements_.pop_back();
        }
    }
    return ELMX_OK;
}

int c_xml_reader::read_text(std::string& text) {
    text.clear();
    if (empty_) return ELMX_OK;
    for (;;) {
        const char* open = static_cast<const char*>(std::memchr(cur_, '<', static_cast<size_t>(end_ - cur_)));
        const char* text_end = open ? open : end_;
        if (int code = append_with_references(cur_, text_end, text, ELMX_UNABLE_TO_READ_ELEMENT_VALUE))
            return code;
        if (!open) return end_code(ELMX_UNEXPECTED_EOM);
        cur_ = open + 1;
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ == '/') {
            ++cur_;
            return parse_end_tag();
        }
        if (*cur_ == '?') {
            ++cur_;
            if (int code = skip_processing_instruction()) return code;
        } else if (*cur_ == '!') {
            ++cur_;
            if (starts_with("--")) {
                cur_ += 2;
                if (int code = skip_comment()) return code;
            } else if (starts_with("[CDATA[")) {
                cur_ += 7;
                if (int code = read_cdata(&text)) return code;
            } else if (starts_with("DOCTYPE")) {
                return ELMX_BAD_DTD;
            } else {
                return ELMX_NOT_WELL_FORMED;
            }
        } else {
            return ELMX_UNABLE_TO_READ_ELEMENT_VALUE;  // an element inside text-only content
        }
    }
}

}  // namespace lmx
