#pragma once
// The document types zavro-doc knows, each read and written as the program does.

#include <string>
#include <string_view>

#include "DocumentFile.h"

namespace zavro::doc {

struct DocumentKind {
    std::string_view name;  // the root element name given on the command line
    // Reads the document; on failure sets code and error text.
    bool (*read_and_write)(const DocumentFile& file, bool write, std::string& utf8_output, int& code,
                           std::string& error_text);
};

// Null for an unknown name.
const DocumentKind* FindDocumentKind(std::string_view name);
std::string DocumentKindNames();

}  // namespace zavro::doc
