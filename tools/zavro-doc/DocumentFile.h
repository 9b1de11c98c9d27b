#pragma once
// Reading a document file the way the program receives the document.

#include <string>

namespace zavro::doc {

struct DocumentFile {
    std::string bytes;
    // UTF-16 files become text as the product service hands it over; others stay bytes.
    bool is_utf16 = false;
    std::u16string text;
};

// False when the file cannot be read.
bool ReadDocumentFile(const std::string& path, DocumentFile& file);

}  // namespace zavro::doc
