#pragma once
// Helpers shared by the binding tests: read a document from text, write it back, load a
// fixture document.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "lmx/Binding.h"
#include "lmx/BindingErrorCodes.h"
#include "lmx/BindingLastError.h"
#include "lmx/Serialization.h"

namespace lmx::test {

template <class Document>
int Read(std::string_view bytes, Document& document) {
    return unmarshal_memory(bytes.data(), bytes.size(), document);
}

// The writer's output (UTF-8, declaration included); empty when marshalling fails.
template <class Document>
std::string Write(const Document& document) {
    std::string text;
    int code = -1;
    return SerializeUtf8(document, text, &code) ? text : std::string();
}

// 16-bit text as bytes in the given order.
inline std::string Utf16Bytes(std::u16string_view text, bool big_endian = false) {
    std::string bytes;
    for (char16_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
        bytes.push_back(big_endian ? hi : lo);
        bytes.push_back(big_endian ? lo : hi);
    }
    return bytes;
}

inline std::string FixturePath(std::string_view name) {
    return std::string(ZAVRO_LMX_FIXTURE_DIR) + "/" + std::string(name);
}

inline std::string ReadFixture(std::string_view name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lmx::test
