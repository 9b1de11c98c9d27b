/*
 * Wraps the generic binding's document reader and writer with result codes and error text for
 * callers. Reading goes from a memory buffer through unmarshal_document, and UTF-16 text is handed
 * over as little-endian bytes. Writing produces indented UTF-8 with a declaration; the UTF-16 form
 * converts that output and rewrites the declared encoding. Exceptions from reading and writing
 * become kCaughtException, and code and text are written only where pointers are given.
 */
#include "lmx/Serialization.h"

#include <bit>
#include <cstring>

#include "lmx/Binding.h"
#include "lmx/BindingErrorCodes.h"
#include "lmx/BindingLastError.h"
#include "lmx/Utf8.h"

namespace lmx::detail {
namespace {

// A null pointer means the caller does not want that result.
void set_result(int* code, int value) {
    if (code) *code = value;
}

void set_error_text(std::string* error_text, std::string text) {
    if (error_text) *error_text = std::move(text);
}

// Strict UTF-8 to UTF-16; false on malformed input.
bool utf8_to_utf16(std::string_view utf8, std::u16string& out) {
    // The whole string is validated first, so the loop below can read continuation bytes without
    // bounds or pattern checks.
    if (valid_utf8_prefix(utf8.data(), utf8.size()) != utf8.size()) return false;
    out.clear();
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = s[i];
        // The lead byte gives the count of continuation bytes: for 0xE2 0x82 0xAC, extra is 2, the
        // masked lead is 0x2, then 0x82, then 0x20AC.
        size_t extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
        if (extra) cp &= (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        i += extra + 1;
        // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, giving high 0xD83D and low 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

}  // namespace

void report_null_text(int* code, std::string* error_text) {
    set_error_text(error_text, "Bad argument; pXmlBuf is NULL.");
    set_result(code, kBadArgument);
}

// The code is written after the text so it still reaches the caller when storing the message
// throws.
void report_exception(const char* text, int* code, std::string* error_text) {
    try {
        set_error_text(error_text, text);
    } catch (...) {
        // Out of memory even for the message: the code alone must do.
    }
    set_result(code, kCaughtException);
}

// On success only the code is written and the error text is left untouched; a binding failure
// writes its code and the last-error text.
bool deserialize_into(const void* data, size_t length, const c_document_type& document, Cuser_base& root,
                      int* code, std::string* error_text) {
    try {
        c_xml_reader_memory reader(data, length);
        const int result = unmarshal_document(reader, document, root);
        set_result(code, result);
        if (result == ELMX_OK) return true;
        set_error_text(error_text, last_error_text());
        return false;
    } catch (...) {
        report_exception("Caught LMX exception from lmx::unmarshal.", code, error_text);
        return false;
    }
}

bool deserialize_utf16(std::u16string_view text, const c_document_type& document, Cuser_base& root, int* code,
                       std::string* error_text) {
    if constexpr (std::endian::native == std::endian::little) {
        // On little-endian hosts the char16_t array already is UTF-16LE bytes, so it goes to the
        // reader as is, with the length in bytes at two per unit.
        return deserialize_into(text.data(), text.size() * 2, document, root, code, error_text);
    } else {
        std::string bytes;
        try {
            bytes.reserve(text.size() * 2);
            for (char16_t unit : text) {
                // Low byte first, so a big-endian host hands the reader the same byte order as a
                // little-endian one.
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            }
        } catch (...) {
            report_exception("Caught LMX exception from lmx::unmarshal.", code, error_text);
            return false;
        }
        return deserialize_into(bytes.data(), bytes.size(), document, root, code, error_text);
    }
}

bool serialize_utf8(const c_document_type& document, const Cuser_base& root, std::string& utf8, int* code,
                    std::string* error_text) {
    try {
        std::string text;
        c_xml_writer writer(text, "\t", "\n", c_xml_writer::write_declaration);
        const int result = marshal_document(writer, document, root);
        set_result(code, result);
        if (result != ELMX_OK) {
            set_error_text(error_text, last_error_text());
            return false;
        }
        // utf8 is replaced only on success; on failure the caller's string keeps its previous
        // contents.
        utf8.swap(text);
        return true;
    } catch (...) {
        report_exception("Caught LMX exception from lmx::marshal.", code, error_text);
        return false;
    }
}

bool serialize_utf16(const c_document_type& document, const Cuser_base& root, std::u16string& text, int* code,
                     std::string* error_text) {
    std::string utf8;
    if (!serialize_utf8(document, root, utf8, code, error_text)) return false;
    try {
        std::u16string wide;
        if (!utf8_to_utf16(utf8, wide) || wide.empty()) {
            // 1113: no mapping for the Unicode character exists in the target code page.
            set_error_text(error_text,
                           "MultiByteToWideChar failed to convert from UTF-8 to UTF-16; error = 1113");
            set_result(code, ELMX_UNDEFINED_ERROR);
            return false;
        }
        // The text now travels as UTF-16: its declaration has to say so. Only the declaration
        // line is touched.
        const size_t line_end = wide.find(u'\n');
        const size_t name = wide.find(u"encoding=\"UTF-8\"");
        // name + 10 skips encoding=" to the five characters UTF-8, which become UTF-16; a match
        // after the first newline is left alone, and with no newline any match counts.
        if (name != std::u16string::npos && name < line_end) wide.replace(name + 10, 5, u"UTF-16");
        text.swap(wide);
        set_result(code, ELMX_OK);
        return true;
    } catch (...) {
        report_exception("Caught LMX exception from lmx::marshal.", code, error_text);
        return false;
    }
}

}  // namespace lmx::detail
