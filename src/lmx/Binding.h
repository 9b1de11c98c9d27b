#pragma once
// The generic binding: reads a document into its value classes and writes it back, driven
// by the type tables each document describes (see Schema.h).

#include <cstddef>
#include <string>

#include "lmx/Schema.h"
#include "lmx/XmlReader.h"
#include "lmx/XmlWriter.h"

namespace lmx {

// Each returns 0 or the first error's code, which is also recorded in the calling thread's
// last-error report. What was read before an error stays in the object.
int unmarshal_document(c_xml_reader& reader, const c_document_type& document, Cuser_base& root);
int marshal_document(c_xml_writer& writer, const c_document_type& document, const Cuser_base& root);

template <class Document>
int unmarshal(c_xml_reader& reader, Document& root) {
    return unmarshal_document(reader, Document::Document(), root);
}

template <class Document>
int marshal(c_xml_writer& writer, const Document& root) {
    return marshal_document(writer, Document::Document(), root);
}

// Reads a document from a caller-owned buffer into root, without resetting root first.
template <class Document>
int unmarshal_memory(const void* data, size_t length, Document& root) {
    c_xml_reader_memory reader(data, length);
    return unmarshal(reader, root);
}

}  // namespace lmx
