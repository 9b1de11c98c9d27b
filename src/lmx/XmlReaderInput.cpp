// The reader's input side: encoding detection, the XML declaration, decoding into UTF-8.
#include <algorithm>
#include <cstring>

#include "lmx/BindingErrorCodes.h"
#include "lmx/ReaderLimits.h"
#include "lmx/Utf8.h"
#include "lmx/XmlReader.h"

namespace lmx {
namespace {

enum c_encoding { utf8, utf16le, utf16be, ucs2le, ucs2be, single_byte };

bool is_space_byte(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Guesses the encoding from the first bytes; sets the length of a byte-order mark to drop.
int guess_encoding(const uint8_t* b, size_t n, int& encoding, size_t& mark_length) {
    mark_length = 0;
    if (n == 0) return ELMX_UNEXPECTED_EOM;
    const uint8_t first = b[0];
    if (first == 0xFF || first == 0xFE) {
        const bool little = first == 0xFF;
        if (n >= 4 && b[1] == (little ? 0xFE : 0xFF)) {
            const uint8_t ch = little ? b[2] : b[3], zero = little ? b[3] : b[2];
            if (ch >= 1 && ch <= 127 && zero == 0) {
                encoding = little ? utf16le : utf16be;
                mark_length = 2;
                return ELMX_OK;
            }
        }
        return ELMX_BAD_CHAR_ENCODING;
    }
    if (first == 0xEF) {
        if (n >= 3 && b[1] == 0xBB && b[2] == 0xBF) {
            encoding = utf8;
            mark_length = 3;
            return ELMX_OK;
        }
        return ELMX_BAD_CHAR_ENCODING;
    }
    if (is_space_byte(first) || first == '<') {
        encoding = (n >= 2 && b[1] == 0) ? utf16le : utf8;
        return ELMX_OK;
    }
    if (first == 0 && n >= 2 && (is_space_byte(b[1]) || b[1] == '<')) {
        encoding = utf16be;
        return ELMX_OK;
    }
    return ELMX_BAD_CHAR_ENCODING;
}

}  // namespace

c_xml_reader::c_xml_reader(c_read& source) {
    setup_error_ = setup(source);
}

int c_xml_reader::setup(c_read& source) {
    if (!source.remaining_block(raw_, raw_length_)) {
        for (int c = source.get(); c != c_read::end_of_data; c = source.get())
            owned_raw_.push_back(static_cast<char>(c));
        raw_ = reinterpret_cast<const uint8_t*>(owned_raw_.data());
        raw_length_ = owned_raw_.size();
    }
    expansion_budget_ =
        std::min(limits::kEntityExpansionCeiling,
                 limits::kEntityExpansionBase + limits::kEntityExpansionPerInputByte * raw_length_);
    int encoding = utf8;
    if (int code = guess_encoding(raw_, raw_length_, encoding, raw_offset_)) return code;
    decode(encoding);
    return read_declaration(encoding != utf8);
}

int c_xml_reader::decode(int encoding) {
    const size_t position = cur_ ? static_cast<size_t>(cur_ - begin_) : 0;
    const uint8_t* bytes = raw_ + raw_offset_;
    const size_t length = raw_length_ - raw_offset_;
    decoded_.clear();
    size_t decodable;  // length of the well-formed part of the UTF-8 text
    bool complete;     // every input byte belongs to a character
    if (encoding == utf8) {
        // UTF-8 is read in place.
        begin_ = reinterpret_cast<const char*>(bytes);
        decodable = valid_utf8_prefix(begin_, length);
        complete = decodable == length;
    } else {
        complete = true;
        if (encoding == single_byte)
            transcode_single_byte(bytes, length, decoded_);
        else {
            const auto order = (encoding == utf16le || encoding == ucs2le) ? c_unit_order::little_endian
                                                                           : c_unit_order::big_endian;
            complete =
                transcode_utf16(bytes, length, order, encoding == utf16le || encoding == utf16be, decoded_);
        }
        begin_ = decoded_.data();
        decodable = decoded_.size();
    }
    // Only the part up to the first defect is visible; the defect is reported when reading
    // gets there, or after the root element when it lies beyond.
    const size_t allowed = xml_char_prefix(begin_, decodable);
    pending_error_ = allowed < decodable ? ELMX_NOT_WELL_FORMED : complete ? ELMX_OK : ELMX_BAD_CHAR_ENCODING;
    end_ = begin_ + allowed;
    cur_ = begin_ + std::min(position, static_cast<size_t>(end_ - begin_));
    return ELMX_OK;
}

int c_xml_reader::read_document_end() {
    // After the root element: the rest of the input must still be characters of a document.
    if (!pending_error_) return ELMX_OK;
    cur_ = end_;  // the reader stands at the defect, so the report gives its line
    return pending_error_;
}

int c_xml_reader::read_declaration(bool sixteen_bit_guess) {
    if (!starts_with("<?xml")) return ELMX_OK;
    const char* after = cur_ + 5;
    if (after < end_ && *after != '?' && !is_space_byte(static_cast<uint8_t>(*after)))
        return ELMX_OK;  // e.g. <?xml-stylesheet
    cur_ = after;

    // Pseudo-attributes: version first, then optionally encoding, then standalone.
    static constexpr std::string_view kOrder[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    bool seen_version = false;
    for (;;) {
        const bool spaced = skip_space();
        if (cur_ >= end_) return ELMX_BAD_XML_DECL;
        if (starts_with("?>")) {
            cur_ += 2;
            return seen_version ? ELMX_OK : ELMX_BAD_XML_DECL;
        }
        if (!spaced) return ELMX_BAD_XML_DECL;
        const std::string_view name = scan_name();
        size_t index = next;
        while (index < std::size(kOrder) && kOrder[index] != name) ++index;
        if (index == std::size(kOrder) || (index > 0 && !seen_version)) return ELMX_BAD_XML_DECL;
        next = index + 1;
        skip_space();
        if (cur_ >= end_ || *cur_ != '=') return ELMX_BAD_XML_DECL;
        ++cur_;
        skip_space();
        std::string_view value;
        if (read_quoted(value, ELMX_BAD_XML_DECL)) return ELMX_BAD_XML_DECL;
        if (index == 0) {
            if (value != "1.0" && value != "1.1") return ELMX_BAD_XML_VERSION;
            seen_version = true;
        } else if (index == 1) {
            if (int code = apply_declared_encoding(value, sixteen_bit_guess)) return code;
        } else if (value == "no") {
            return ELMX_BAD_XML_DECL;
        }
    }
}

int c_xml_reader::apply_declared_encoding(std::string_view name, bool sixteen_bit_guess) {
    if (equals_ignoring_case(name, "UTF-8")) return sixteen_bit_guess ? ELMX_ENCODING_MISMATCH : ELMX_OK;
    if (equals_ignoring_case(name, "UTF-16")) return sixteen_bit_guess ? ELMX_OK : ELMX_ENCODING_MISMATCH;
    if (equals_ignoring_case(name, "ISO-10646-UCS-2")) {
        if (!sixteen_bit_guess) return ELMX_ENCODING_MISMATCH;
        // Same code units, but a surrogate is now an error rather than half of a pair.
        const bool little = raw_offset_ == 2 ? raw_[0] == 0xFF : raw_[1] == 0;
        return decode(little ? ucs2le : ucs2be);
    }
    if (equals_ignoring_case(name, "ISO-8859-1") || equals_ignoring_case(name, "US-ASCII")) {
        if (sixteen_bit_guess) return ELMX_ENCODING_MISMATCH;
        return decode(single_byte);
    }
    return ELMX_BAD_CHAR_ENCODING;
}

bool c_xml_reader::skip_space() {
    const char* start = cur_;
    while (cur_ < end_ && is_space_byte(static_cast<uint8_t>(*cur_))) ++cur_;
    return cur_ != start;
}

long c_xml_reader::line() const {
    if (!begin_) return 1;
    return 1 + static_cast<long>(std::count(begin_, cur_, '\n'));
}

std::string_view c_xml_reader::local_name() const {
    const size_t colon = name_.find(':');
    return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

bool c_xml_reader::in_no_namespace() const {
    const size_t colon = name_.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : name_.substr(0, colon);
    if (!has_namespace_declarations_ && namespaces_.empty()) return prefix.empty();
    // The element's own declarations come first, then those in scope, innermost first.
    for (size_t i = 0; i < attribute_count_; ++i) {
        const std::string_view attribute = attributes_[i].name;
        if (prefix.empty() ? attribute == "xmlns"
                           : (attribute.size() == prefix.size() + 6 && attribute.substr(0, 6) == "xmlns:" &&
                              attribute.substr(6) == prefix))
            return attributes_[i].value.empty();
    }
    for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it)
        if (it->first == prefix) return it->second.empty();
    // An undeclared prefix never names the no-namespace element a binding expects.
    return prefix.empty();
}

void c_xml_reader::enter_element() {
    namespace_marks_.push_back(namespaces_.size());
    if (!has_namespace_declarations_) return;
    for (size_t i = 0; i < attribute_count_; ++i) {
        const std::string_view attribute = attributes_[i].name;
        if (attribute == "xmlns")
            namespaces_.emplace_back(std::string_view(), attributes_[i].value);
        else if (attribute.substr(0, 6) == "xmlns:")
            namespaces_.emplace_back(attribute.substr(6), attributes_[i].value);
    }
}

void c_xml_reader::leave_element() {
    if (namespace_marks_.empty()) return;
    namespaces_.resize(namespace_marks_.back());
    namespace_marks_.pop_back();
}

}  // namespace lmx
