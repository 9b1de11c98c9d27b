#pragma once
// Reading a document file the way the program receives the document.

#include <cstddef>
#include <string>

namespace zavro::doc {

// Far more than any configuration document or manifest holds; anything larger is not one.
inline constexpr size_t kMaxDocumentBytes = size_t{32} << 20;

struct DocumentFile {
    std::string bytes;
    // UTF-16 files become text as the product service hands it over; others stay bytes.
    bool is_utf16 = false;
    std::u16string text;
};

// False with the reason when the file cannot be read, is a folder or is larger than
// kMaxDocumentBytes (a device such as /dev/zero included).
bool ReadDocumentFile(const std::string& path, DocumentFile& file, std::string& reason);

}  // namespace zavro::doc
