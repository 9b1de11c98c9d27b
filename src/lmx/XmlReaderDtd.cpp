// The document type declaration: only internal general entities are kept; everything else
// in it is checked for shape and passed over. Nothing outside the document is ever read.
#include <cstring>

#include "lmx/BindingErrorCodes.h"
#include "lmx/XmlReader.h"

namespace lmx {

int c_xml_reader::parse_doctype() {
    // cur_ is after "<!DOCTYPE"
    seen_doctype_ = true;
    if (!skip_space()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_BAD_DTD;
    if (scan_name().empty()) return ELMX_BAD_DTD;
    skip_space();
    std::string_view literal;
    if (starts_with("SYSTEM")) {
        cur_ += 6;
        skip_space();
        if (read_quoted(literal, ELMX_BAD_DTD)) return ELMX_BAD_DTD;
    } else if (starts_with("PUBLIC")) {
        cur_ += 6;
        skip_space();
        if (read_quoted(literal, ELMX_BAD_DTD)) return ELMX_BAD_DTD;
        skip_space();
        if (read_quoted(literal, ELMX_BAD_DTD)) return ELMX_BAD_DTD;
    }
    skip_space();
    if (cur_ < end_ && *cur_ == '[') {
        ++cur_;
        if (int code = skip_internal_subset()) return code;
        skip_space();
    }
    if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
    if (*cur_ != '>') return ELMX_BAD_DTD;
    ++cur_;
    return ELMX_OK;
}

int c_xml_reader::skip_internal_subset() {
    for (;;) {
        skip_space();
        if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
        if (*cur_ == ']') {
            ++cur_;
            return ELMX_OK;
        }
        if (*cur_ == '%') {  // parameter-entity reference: not expanded
            ++cur_;
            if (scan_name().empty() || cur_ >= end_ || *cur_ != ';') return ELMX_BAD_DTD;
            ++cur_;
        } else if (starts_with("<!ENTITY")) {
            cur_ += 8;
            if (int code = parse_entity_declaration()) return code;
        } else if (starts_with("<!--")) {
            cur_ += 4;
            if (int code = skip_comment()) return code;
        } else if (starts_with("<?")) {
            cur_ += 2;
            if (int code = skip_processing_instruction()) return code;
        } else if (starts_with("<!")) {
            cur_ += 2;
            if (int code = skip_markup_declaration()) return code;
        } else {
            return ELMX_BAD_DTD;
        }
    }
}

int c_xml_reader::skip_markup_declaration() {
    // ELEMENT, ATTLIST, NOTATION and parameter-entity declarations: up to the '>' that is
    // not inside a quoted literal.
    if (scan_name().empty()) return ELMX_BAD_DTD;
    return skip_declaration_rest();
}

int c_xml_reader::skip_declaration_rest() {
    while (cur_ < end_) {
        const char c = *cur_;
        if (c == '>') {
            ++cur_;
            return ELMX_OK;
        }
        if (c == '"' || c == '\'') {
            std::string_view literal;
            if (read_quoted(literal, ELMX_BAD_DTD)) return end_code(ELMX_UNEXPECTED_EOM);
            continue;
        }
        if (c == '<') return ELMX_BAD_DTD;
        ++cur_;
    }
    return end_code(ELMX_UNEXPECTED_EOM);
}

int c_xml_reader::parse_entity_declaration() {
    // cur_ is after "<!ENTITY"
    if (!skip_space()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_BAD_DTD;
    if (cur_ < end_ && *cur_ == '%') return skip_declaration_rest();  // parameter entities are not used
    const std::string_view name = scan_name();
    if (name.empty()) return ELMX_BAD_DTD;
    if (!skip_space()) return cur_ >= end_ ? end_code(ELMX_UNEXPECTED_EOM) : ELMX_BAD_DTD;
    if (starts_with("SYSTEM") || starts_with("PUBLIC")) return ELMX_EXTERNAL_ENTITY;
    if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
    std::string_view literal;
    if (*cur_ != '"' && *cur_ != '\'') return ELMX_UNEXPECTED_ENTITY;
    if (read_quoted(literal, ELMX_BAD_DTD)) return end_code(ELMX_UNEXPECTED_EOM);

    // Character references are replaced now; references to other entities stay in the
    // replacement text and are expanded where the entity is used.
    std::string replacement;
    replacement.reserve(literal.size());
    const char* p = literal.data();
    const char* end = p + literal.size();
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) {
            replacement.append(p, end);
            break;
        }
        replacement.append(p, amp);
        p = amp + 1;
        if (p < end && *p == '#') {
            uint32_t code_point;
            if (parse_character_reference(p, end, code_point)) return ELMX_BAD_DTD;
            append_character(replacement, code_point);
        } else {
            const char* name_start = p;
            while (p < end && *p != ';' && *p != '&' && *p != ' ') ++p;
            if (p == name_start || p >= end || *p != ';') return ELMX_BAD_DTD;
            ++p;
            replacement.append(amp, p);
        }
    }
    skip_space();
    if (cur_ >= end_) return end_code(ELMX_UNEXPECTED_EOM);
    if (*cur_ != '>') return ELMX_BAD_DTD;
    ++cur_;
    entities_.declare(name, std::move(replacement));
    return ELMX_OK;
}

}  // namespace lmx
