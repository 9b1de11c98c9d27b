#pragma once
// Turning document text into document objects and back, with one result convention: true on
// success; otherwise false, a binding code and, when asked for, an error text.
//
// Configuration documents travel as UTF-16 text; the manifest arrives as a byte string.

#include <cstddef>
#include <string>
#include <string_view>

#include "lmx/Schema.h"

namespace lmx {

inline constexpr int kBadArgument = 1000;      // the text pointer is null
inline constexpr int kCaughtException = 1009;  // an exception escaped the binding runtime

namespace detail {

bool deserialize_into(const void* data, size_t length, const c_document_type& document, Cuser_base& root,
                      int* code, std::string* error_text);
bool serialize_utf8(const c_document_type& document, const Cuser_base& root, std::string& utf8, int* code,
                    std::string* error_text);
bool serialize_utf16(const c_document_type& document, const Cuser_base& root, std::u16string& text, int* code,
                     std::string* error_text);
void report_null_text(int* code, std::string* error_text);
void report_exception(const char* text, int* code, std::string* error_text);

// Resets a document to its defaults: the old contents go with the fresh object.
template <class Document>
bool reset(Document& document, int* code, std::string* error_text) {
    try {
        Document fresh;
        document.swap(fresh);
        return true;
    } catch (...) {
        report_exception("Caught LMX exception from lmx::unmarshal.", code, error_text);
        return false;
    }
}

// The bytes of 16-bit text as they lie in memory, low byte first.
bool deserialize_utf16(std::u16string_view text, const c_document_type& document, Cuser_base& root, int* code,
                       std::string* error_text);

}  // namespace detail

// From UTF-16 text (null-terminated; null gives code 1000). The reader sees the code units
// low byte first, so the declaration must name UTF-16 or no encoding.
template <class Document>
bool Deserialize(const char16_t* xml, Document& document, int* code = nullptr,
                 std::string* error_text = nullptr) {
    if (!xml) {
        detail::report_null_text(code, error_text);
        return false;
    }
    return detail::reset(document, code, error_text) &&
           detail::deserialize_utf16(std::u16string_view(xml), Document::Document(), document, code,
                                     error_text);
}

// From UTF-16 text of known length (the text may hold null characters).
template <class Document>
bool Deserialize(const std::u16string& xml, Document& document, int* code = nullptr,
                 std::string* error_text = nullptr) {
    return detail::reset(document, code, error_text) &&
           detail::deserialize_utf16(xml, Document::Document(), document, code, error_text);
}

// From a null-terminated byte string (null gives code 1000), taken as it is.
template <class Document>
bool DeserializeBytes(const char* xml, Document& document, int* code = nullptr,
                      std::string* error_text = nullptr) {
    if (!xml) {
        detail::report_null_text(code, error_text);
        return false;
    }
    return detail::reset(document, code, error_text) &&
           detail::deserialize_into(xml, std::char_traits<char>::length(xml), Document::Document(), document,
                                    code, error_text);
}

// From bytes of known length.
template <class Document>
bool DeserializeBytes(std::string_view xml, Document& document, int* code = nullptr,
                      std::string* error_text = nullptr) {
    return detail::reset(document, code, error_text) &&
           detail::deserialize_into(xml.data(), xml.size(), Document::Document(), document, code, error_text);
}

// To UTF-16 text whose declaration names UTF-16. On failure text is left unchanged.
template <class Document>
bool Serialize(const Document& document, std::u16string& text, int* code = nullptr,
               std::string* error_text = nullptr) {
    return detail::serialize_utf16(Document::Document(), document, text, code, error_text);
}

// To UTF-8 text whose declaration names UTF-8, as the writer produces it.
template <class Document>
bool SerializeUtf8(const Document& document, std::string& text, int* code = nullptr,
                   std::string* error_text = nullptr) {
    return detail::serialize_utf8(Document::Document(), document, text, code, error_text);
}

}  // namespace lmx
