// Walks whatever document the fuzzer makes up through the reader: tags, attributes,
// namespaces, text-only content and skipped elements, with no binding in between.
#include <cstddef>
#include <cstdint>

#include "lmx/BindingErrorCodes.h"
#include "lmx/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lmx::c_xml_reader_memory reader(data, size);
    if (reader.read_root_start() != lmx::ELMX_OK || reader.is_empty_tag()) {
        (void)reader.line();
        return 0;
    }
    reader.enter_element();
    std::string text;
    size_t depth = 1;
    while (depth > 0) {
        lmx::c_xml_reader::c_event event;
        if (reader.next_tag(event, lmx::ELMX_UNEXPECTED_EOM) != lmx::ELMX_OK) break;
        if (event == lmx::c_xml_reader::c_event::end_tag) {
            reader.leave_element();
            --depth;
            continue;
        }
        size_t total = 0;
        for (size_t i = 0; i < reader.attribute_count(); ++i) total += reader.attribute(i).value.size();
        (void)total;
        const bool no_namespace = reader.in_no_namespace();
        const std::string_view name = reader.local_name();
        // The first letter picks how the element is taken, as a binding would.
        if (!name.empty() && name[0] == 'S') {
            if (reader.read_text(text) != lmx::ELMX_OK) break;
        } else if (!name.empty() && name[0] == 'x') {
            if (reader.skip_element() != lmx::ELMX_OK) break;
        } else if (!reader.is_empty_tag() && no_namespace) {
            reader.enter_element();
            ++depth;
        } else if (reader.skip_element() != lmx::ELMX_OK) {
            break;
        }
    }
    (void)reader.line();
    return 0;
}
