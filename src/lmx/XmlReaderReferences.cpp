// Entity and character references, with the bounds on entity expansion.
#include <algorithm>
#include <cstring>

#include "lmx/BindingErrorCodes.h"
#include "lmx/ReaderLimits.h"
#include "lmx/Utf8.h"
#include "lmx/XmlReader.h"
#include "platform/Utf.h"

namespace lmx {
namespace {

std::string_view predefined_entity(std::string_view name) {
    if (name == "amp") return "&";
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "apos") return "'";
    if (name == "quot") return "\"";
    return {};
}

// A reference name runs up to its ';'.
bool scan_reference_name(const char*& p, const char* end, std::string_view& name) {
    const char* start = p;
    while (p < end && *p != ';' && *p != '&' && *p != '<' && *p != ' ' && *p != '\t' && *p != '\n' &&
           *p != '\r')
        ++p;
    if (p == start || p >= end || *p != ';') return false;
    name = {start, static_cast<size_t>(p - start)};
    ++p;
    return true;
}

}  // namespace

void append_character(std::string& out, uint32_t code_point) {
    // NEL and LINE SEPARATOR given as references count as line ends.
    if (code_point == 133 || code_point == 8232) code_point = '\n';
    zavro::platform::AppendUtf8(out, code_point);
}

int c_xml_reader::parse_character_reference(const char*& p, const char* end, uint32_t& code_point) {
    // p is at the '#'
    ++p;
    const bool hex = p < end && *p == 'x';
    if (hex) ++p;
    const char* digits = p;
    uint32_t value = 0;
    while (p < end && *p != ';') {
        const char c = *p;
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return ELMX_NOT_WELL_FORMED;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) return ELMX_NOT_WELL_FORMED;
        ++p;
    }
    if (p == digits || p >= end) return ELMX_NOT_WELL_FORMED;
    ++p;
    // A reference may name only a character a document could hold itself: no controls, no
    // surrogates (they would corrupt the UTF-8 text), no U+FFFE or U+FFFF.
    if (!is_xml_char(value)) return ELMX_NOT_WELL_FORMED;
    code_point = value;
    return ELMX_OK;
}

int c_xml_reader::resolve_reference(const char*& p, const char* end, std::string& out, int bad_code) {
    if (p < end && *p == '#') {
        uint32_t code_point;
        if (parse_character_reference(p, end, code_point)) return bad_code;
        append_character(out, code_point);
        return ELMX_OK;
    }
    std::string_view name;
    if (!scan_reference_name(p, end, name)) return bad_code;
    if (const std::string_view text = predefined_entity(name); !text.empty()) {
        out.append(text);
        return ELMX_OK;
    }
    const std::string* replacement = entities_.find(name);
    if (!replacement) return ELMX_ENTITY_NOT_FOUND;
    if (std::find(expanding_.begin(), expanding_.end(), name) != expanding_.end()) return ELMX_BAD_DTD;
    if (expanding_.size() >= limits::kEntityNesting) return ELMX_UNEXPECTED_ENTITY;
    // Every expansion is paid for with its replacement text, so that both output size and
    // the work of nested expansion stay within the budget.
    const size_t cost = replacement->size() + 1;
    if (cost > expansion_budget_) return ELMX_UNEXPECTED_ENTITY;
    expansion_budget_ -= cost;
    // Markup inside an entity's text is not supported: an entity stands for text only.
    if (std::memchr(replacement->data(), '<', replacement->size())) return ELMX_UNEXPECTED_ENTITY;
    expanding_.push_back(name);
    const int code =
        append_with_references(replacement->data(), replacement->data() + replacement->size(), out, bad_code);
    expanding_.pop_back();
    return code;
}

int c_xml_reader::append_with_references(const char* p, const char* end, std::string& out, int bad_code) {
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) {
            out.append(p, end);
            return ELMX_OK;
        }
        out.append(p, amp);
        p = amp + 1;
        if (int code = resolve_reference(p, end, out, bad_code)) return code;
    }
    return ELMX_OK;
}

int c_xml_reader::check_references(const char* p, const char* end) {
    // Character data the binding does not keep: references must still be sound and declared.
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) return ELMX_OK;
        p = amp + 1;
        if (p < end && *p == '#') {
            uint32_t code_point;
            if (parse_character_reference(p, end, code_point)) return ELMX_NOT_WELL_FORMED;
            continue;
        }
        std::string_view name;
        if (!scan_reference_name(p, end, name)) return ELMX_NOT_WELL_FORMED;
        if (predefined_entity(name).empty() && !entities_.find(name)) return ELMX_ENTITY_NOT_FOUND;
    }
    return ELMX_OK;
}

}  // namespace lmx
