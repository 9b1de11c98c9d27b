// Writing a document: every defined attribute in declared order, children in content-model
// order.
#include "lmx/Binding.h"
#include "lmx/BindingErrorCodes.h"
#include "lmx/BindingLastError.h"
#include "lmx/Utf8.h"

namespace lmx {
namespace {

// Writes one object tree through the writer. Each error is reported with the document's program
// file and xml_line -1. The first failure stops the walk and leaves a partial document in the
// writer.
class c_marshaller {
public:
    c_marshaller(c_xml_writer& writer, std::string_view program_file)
        : writer_(writer), program_file_(program_file) {}

    int write_element(std::string_view name, const c_element_type& type, Cuser_base& object);

private:
    int write_attribute(const c_attribute_descriptor& descriptor, Cuser_base& object);
    int check_text(std::string_view text, std::string_view item);

    c_xml_writer& writer_;
    std::string_view program_file_;
};

// A string the program made may hold characters no XML document can carry (controls, U+FFFE):
// written as they are they would spoil the whole document, so the value is refused.
int c_marshaller::check_text(std::string_view text, std::string_view item) {
    // Only the part the writer will emit is checked. Example: "a\x01b" has a valid UTF-8 prefix of
    // 3 bytes but an XML character prefix of only 1 byte, so the mismatch refuses it.
    const size_t written = valid_utf8_prefix(text.data(), text.size());  // the writer ends the text there
    if (xml_char_prefix(text.data(), written) != written)
        return report_error(ELMX_VALUE_BAD_FORMAT, item, program_file_, __LINE__, -1);
    return ELMX_OK;
}

// Reaches the field through the descriptor's slot and writes it as its own type. Only string and
// hex-binary values go through the text check before they are written.
int c_marshaller::write_attribute(const c_attribute_descriptor& descriptor, Cuser_base& object) {
    const c_attribute_slot slot = descriptor.slot(object);
    // A digest that was never stated is left out: an empty value would not read back.
    if (descriptor.type == c_value_type::hex_binary_32 && !*slot.present) return ELMX_OK;
    switch (descriptor.type) {
        case c_value_type::string: {
            const xs_string& text = *static_cast<const xs_string*>(slot.value);
            if (int code = check_text(text, descriptor.name)) return code;
            writer_.attribute(descriptor.name, text);
            break;
        }
        case c_value_type::boolean:
            writer_.attribute(descriptor.name, *static_cast<const xs_boolean*>(slot.value));
            break;
        case c_value_type::int32:
            // The value is widened to int64_t so that the writer's signed 64-bit form is used. The
            // unsigned cases below widen to uint64_t in the same way.
            writer_.attribute(descriptor.name, static_cast<int64_t>(*static_cast<const xs_int*>(slot.value)));
            break;
        case c_value_type::uint32:
            writer_.attribute(descriptor.name,
                              static_cast<uint64_t>(*static_cast<const xs_unsignedInt*>(slot.value)));
            break;
        case c_value_type::uint64:
            writer_.attribute(descriptor.name,
                              static_cast<uint64_t>(*static_cast<const xs_unsignedLong*>(slot.value)));
            break;
        case c_value_type::hex_binary_32: {
            const xs_string& text = *static_cast<const xs_hexBinary32*>(slot.value);
            if (int code = check_text(text, descriptor.name)) return code;
            writer_.attribute(descriptor.name, text);
            break;
        }
    }
    return ELMX_OK;
}

// Opens the start tag and writes every attribute. A type that declares no children is closed as an
// empty tag. Otherwise the children are written in declared order, followed by the end tag. A type
// whose children are all absent still gets separate start and end tags.
int c_marshaller::write_element(std::string_view name, const c_element_type& type, Cuser_base& object) {
    writer_.start_tag_open(name);
    // An attribute error returns at once, leaving the start tag open in the writer.
    for (const auto& attribute : type.attributes)
        if (int code = write_attribute(attribute, object)) return code;
    if (type.children.empty()) {
        writer_.start_tag_close_empty();
        return ELMX_OK;
    }
    writer_.start_tag_close_with_content();
    for (const auto& child : type.children) {
        switch (child.kind) {
            case c_child_kind::mandatory:
                // A missing mandatory child fails with ELMX_OCCURRENCE_ERROR_ON_MARSHAL. A present
                // one falls through and is written like an optional child.
                if (!*child.present(object))
                    return report_error(ELMX_OCCURRENCE_ERROR_ON_MARSHAL, child.name, program_file_, __LINE__,
                                        -1);
                [[fallthrough]];
            case c_child_kind::optional:
                if (*child.present(object))
                    if (int code = write_element(child.name, child.type(), *child.object(object)))
                        return code;
                break;
            case c_child_kind::list: {
                // Every item is written under the same child name, and an empty list writes
                // nothing.
                const Tlist_base& list = *child.list(object);
                for (size_t i = 0; i < list.size(); ++i)
                    if (int code = write_element(child.name, child.type(),
                                                 const_cast<Cuser_base&>(list.item_base(i))))
                        return code;
                break;
            }
            case c_child_kind::text:
                // An absent text child is skipped. A present one gets the same character check as
                // attribute strings before it is written.
                if (*child.present(object)) {
                    if (int code = check_text(*child.text(object), child.name)) return code;
                    writer_.text_element(child.name, *child.text(object));
                }
                break;
        }
    }
    writer_.end_tag(name);
    return ELMX_OK;
}

}  // namespace

// Runs one marshaller over the root, under the document's root name. Any error it reports carries
// the document's program file.
int marshal_document(c_xml_writer& writer, const c_document_type& document, const Cuser_base& root) {
    c_marshaller marshaller(writer, document.program_file);
    // The type tables hand out one kind of access for reading and writing; nothing is
    // changed through it here.
    return marshaller.write_element(document.root_name, document.root_type(), const_cast<Cuser_base&>(root));
}

}  // namespace lmx
