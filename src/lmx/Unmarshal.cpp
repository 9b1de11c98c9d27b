// Reading one complex element after another, as the type tables describe them.
#include <cstdint>

#include "lmx/Binding.h"
#include "lmx/BindingErrorCodes.h"
#include "lmx/BindingLastError.h"
#include "lmx/ValueSyntax.h"

namespace lmx {
namespace {

// Walks one document depth-first over a c_xml_reader, led by the element type tables. Every method
// returns 0 (ELMX_OK) or a binding code, and each failure goes through fail at the point where it
// is detected, so callers only pass the code upward.
class c_unmarshaller {
public:
    // Only a reference and a view are kept, so the reader and the file name must outlive the
    // unmarshaller.
    c_unmarshaller(c_xml_reader& reader, std::string_view program_file)
        : reader_(reader), program_file_(program_file) {}

    int read_document(const c_document_type& document, Cuser_base& root);

private:
    int read_element(const c_element_type& type, Cuser_base& object);
    int read_attributes(const c_element_type& type, Cuser_base& object, std::string_view element);
    int read_children(const c_element_type& type, Cuser_base& object, std::string_view element);
    int read_child(const c_child_descriptor& child, Cuser_base& parent);

    // Hands report_error the element or attribute name, this file's name, the caller's __LINE__
    // and the reader's current input line, and returns its result.
    int fail(int code, std::string_view item, int program_line) {
        return report_error(code, item, program_file_, program_line, reader_.line());
    }

    c_xml_reader& reader_;
    std::string_view program_file_;
};

// Converts one attribute's text into the slot's typed storage, chosen by the descriptor's value
// type, and sets the presence flag only on success. On a parse error the value and the flag stay
// as they were. For example, "4294967296" for an xs_unsignedInt returns ELMX_VALUE_EXCEEDS_MAX.
int store_value(c_value_type type, const std::string& text, const c_attribute_slot& slot) {
    switch (type) {
        case c_value_type::string:
            *static_cast<xs_string*>(slot.value) = text;
            break;
        case c_value_type::boolean:
            if (int code = parse_boolean(text, *static_cast<xs_boolean*>(slot.value))) return code;
            break;
        case c_value_type::int32:
            if (int code = parse_int(text, *static_cast<xs_int*>(slot.value))) return code;
            break;
        case c_value_type::uint32:
            if (int code = parse_unsigned_int(text, *static_cast<xs_unsignedInt*>(slot.value))) return code;
            break;
        case c_value_type::uint64:
            if (int code = parse_unsigned_long(text, *static_cast<xs_unsignedLong*>(slot.value))) return code;
            break;
        case c_value_type::hex_binary_32:
            if (int code = parse_hex_binary(text, 32, *static_cast<xs_hexBinary32*>(slot.value))) return code;
            break;
    }
    *slot.present = true;
    return ELMX_OK;
}

// The root must carry the document's root name and no namespace. Anything the reader rejects after
// the root is reported under the root's name.
int c_unmarshaller::read_document(const c_document_type& document, Cuser_base& root) {
    if (int code = reader_.read_root_start()) return fail(code, reader_.name(), __LINE__);
    if (reader_.local_name() != document.root_name || !reader_.in_no_namespace())
        return fail(ELMX_ELEMENT_NOT_FOUND, reader_.name(), __LINE__);
    if (int code = read_element(document.root_type(), root)) return code;
    if (int code = reader_.read_document_end()) return fail(code, document.root_name, __LINE__);
    return ELMX_OK;
}

int c_unmarshaller::read_element(const c_element_type& type, Cuser_base& object) {
    // The reader stands on this element's start tag; its name stays valid (a view of the input).
    const std::string_view element = reader_.name();
    if (int code = read_attributes(type, object, element)) return code;
    // An empty tag has no content, so it passes only if the type has no mandatory child. Its
    // attributes have already been read.
    if (reader_.is_empty_tag()) {
        for (const auto& child : type.children)
            if (child.kind == c_child_kind::mandatory)
                return fail(ELMX_UNEXPECTED_EMPTY_ELEMENT, element, __LINE__);
        return ELMX_OK;
    }
    // enter_element and leave_element bracket the content, so leave_element runs whether
    // read_children succeeds or fails.
    reader_.enter_element();
    const int code = read_children(type, object, element);
    reader_.leave_element();
    return code;
}

int c_unmarshaller::read_attributes(const c_element_type& type, Cuser_base& object,
                                    std::string_view element) {
    // Records each matched attribute as a bit at its position in the type's list, which presumes
    // at most 64 attributes per type. For example, index 3 sets bit 8, and seeing that name a
    // second time fails.
    uint64_t seen = 0;
    for (size_t i = 0; i < reader_.attribute_count(); ++i) {
        const c_attribute& attribute = reader_.attribute(i);
        // Prefixed attributes (namespace declarations, xsi:type, xsi:nil, ...) and unknown
        // names are no part of this system's documents: passed over.
        if (attribute.name.find(':') != std::string_view::npos) continue;
        size_t index = 0;
        while (index < type.attributes.size() && type.attributes[index].name != attribute.name) ++index;
        if (index == type.attributes.size()) continue;
        const uint64_t bit = uint64_t{1} << index;
        if (seen & bit) return fail(ELMX_ATTRIBUTE_ALREADY_READ, attribute.name, __LINE__);
        seen |= bit;
        const c_attribute_descriptor& descriptor = type.attributes[index];
        if (int code = store_value(descriptor.type, attribute.value, descriptor.slot(object)))
            return fail(code, attribute.name, __LINE__);
    }
    // A required attribute that was never seen fails under the element's name, not the attribute's
    // name.
    for (size_t index = 0; index < type.attributes.size(); ++index)
        if (type.attributes[index].use == c_use::required && !(seen & (uint64_t{1} << index)))
            return fail(ELMX_REQUIRED_ATTRIBUTES_MISSING, element, __LINE__);
    return ELMX_OK;
}

int c_unmarshaller::read_children(const c_element_type& type, Cuser_base& object, std::string_view element) {
    // position only moves forward. A match at index moves it to index + 1, while a list entry
    // keeps it at index so the entry can repeat. With ProxySettings (optional) and SSD (text),
    // reading SSD sets position to 2, so a later ProxySettings (index 0) fails.
    size_t position = 0;  // where in the content model the next child may come
    bool any_child = false;
    for (;;) {
        c_xml_reader::c_event event;
        if (int code = reader_.next_tag(event, ELMX_UNEXPECTED_EOM)) {
            // A malformed start tag of a text-only child has its own code.
            if ((code == ELMX_NOT_WELL_FORMED || code == ELMX_END_TAG_SYNTAX) && reader_.in_start_tag()) {
                for (const auto& child : type.children)
                    if (child.kind == c_child_kind::text && child.name == reader_.name())
                        code = ELMX_BAD_START_TAG_END;
            }
            return fail(code, reader_.name(), __LINE__);
        }
        // At an end tag, every mandatory entry from position onward is missing. The code chosen
        // tells an element that gave no known child apart from one that stopped partway through.
        if (event == c_xml_reader::c_event::end_tag) {
            if (reader_.name() != element) return fail(ELMX_BAD_END_OF_ELEMENT, reader_.name(), __LINE__);
            for (size_t k = position; k < type.children.size(); ++k)
                if (type.children[k].kind == c_child_kind::mandatory)
                    return fail(any_child ? ELMX_MANDATORY_ELEMENT_MISSING : ELMX_UNEXPECTED_EMPTY_ELEMENT,
                                element, __LINE__);
            return ELMX_OK;
        }
        // A namespaced or unknown child is skipped whole and does not move position.
        size_t index = type.children.size();
        if (reader_.in_no_namespace()) {
            const std::string_view name = reader_.local_name();
            index = 0;
            while (index < type.children.size() && type.children[index].name != name) ++index;
        }
        if (index == type.children.size()) {
            if (int code = reader_.skip_element()) return fail(code, reader_.name(), __LINE__);
            continue;
        }
        // A child the content model has already passed: the model is complete here, and
        // this element stands where the end tag belongs.
        if (index < position) return fail(ELMX_BAD_END_OF_ELEMENT, reader_.name(), __LINE__);
        // Jumping forward past a mandatory entry fails and names the first entry skipped.
        for (size_t k = position; k < index; ++k)
            if (type.children[k].kind == c_child_kind::mandatory)
                return fail(ELMX_MANDATORY_ELEMENT_MISSING, type.children[k].name, __LINE__);
        const c_child_descriptor& child = type.children[index];
        if (int code = read_child(child, object)) return code;
        any_child = true;
        position = child.kind == c_child_kind::list ? index : index + 1;
    }
}

// Optional and mandatory children are marked present before they are read, so the flag is set even
// if the read then fails. A list child gets a fresh item appended and the read goes into it.
int c_unmarshaller::read_child(const c_child_descriptor& child, Cuser_base& parent) {
    switch (child.kind) {
        case c_child_kind::optional:
        case c_child_kind::mandatory:
            *child.present(parent) = true;
            return read_element(child.type(), *child.object(parent));
        case c_child_kind::list:
            return read_element(child.type(), child.list(parent)->append_base());
        case c_child_kind::text: {
            const std::string_view name = reader_.name();
            std::string& text = *child.text(parent);
            *child.present(parent) = true;
            // The empty flag is taken before read_text moves the reader. For a non-empty element,
            // the name the reader holds afterwards must equal the start tag's name.
            const bool empty = reader_.is_empty_tag();
            if (int code = reader_.read_text(text)) return fail(code, reader_.name(), __LINE__);
            if (!empty && reader_.name() != name)
                return fail(ELMX_BAD_END_OF_ELEMENT, reader_.name(), __LINE__);
            return ELMX_OK;
        }
    }
    return ELMX_OK;
}

}  // namespace

// Uses a new unmarshaller for each call, tagged with the document's program_file for error
// reports. Returns 0 or the first binding code.
int unmarshal_document(c_xml_reader& reader, const c_document_type& document, Cuser_base& root) {
    c_unmarshaller unmarshaller(reader, document.program_file);
    return unmarshaller.read_document(document, root);
}

}  // namespace lmx
