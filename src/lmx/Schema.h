/*
 * Defines the descriptor tables a generic reader and writer walk, and the macros that expand one
 * per-type list twice: into the members and accessors of an element class, and into the function
 * returning that class's descriptor table. Each attribute descriptor pairs a name with a value
 * kind, a use and a function locating the value and presence flag in an object. Each child
 * descriptor fills only the function pointers its kind needs. Headers declare classes with the
 * BEGIN/END macros, and LMX_ELEMENT_TYPE and LMX_DOCUMENT_TYPE must then be expanded in one source
 * file to define Type() and Document().
 */
#pragma once
// How a document's schema is described once and turned into value classes plus the tables
// the generic binding reads and writes them through.
//
// A document header lists, per element type, its attributes and its children with the
// macros below; LMX_ELEMENT_CLASS_BEGIN/END turn the lists into a class with named accessors,
// and LMX_ELEMENT_TYPE (in the document's source file) into the type's binding tables.
//
//   attribute list:  A(Name, lmx::xs_boolean, default, optional|required)
//   children list:   CHILD(Name, Class, optional|mandatory)  an embedded element
//                    LIST(Name, Class)                       a repeated element
//                    TEXT(Name)                              a text-only element
//
// Generated accessors, for an attribute X:  X(), SetX(value), HasX().
//                     for a child element X: X(), MutableX() (marks it present), HasX().
//                     for a repeated X:      X() giving the lmx::Tlist.
//                     for a text element X:  X(), SetX(text), HasX().

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "lmx/UserBase.h"

namespace lmx {

// The in-memory form an attribute value has; a reader or writer uses it to know what the untyped
// pointer in c_attribute_slot points at.
enum class c_value_type : unsigned char { string, boolean, int32, uint32, uint64, hex_binary_32 };

// Only the specializations below are defined, so an attribute declared with any other type fails
// to build.
template <class T>
constexpr c_value_type value_type_of();
template <>
constexpr c_value_type value_type_of<xs_string>() {
    return c_value_type::string;
}
template <>
constexpr c_value_type value_type_of<xs_boolean>() {
    return c_value_type::boolean;
}
template <>
constexpr c_value_type value_type_of<xs_int>() {
    return c_value_type::int32;
}
template <>
constexpr c_value_type value_type_of<xs_unsignedInt>() {
    return c_value_type::uint32;
}
template <>
constexpr c_value_type value_type_of<xs_unsignedLong>() {
    return c_value_type::uint64;
}
template <>
constexpr c_value_type value_type_of<xs_hexBinary32>() {
    return c_value_type::hex_binary_32;
}

// Taken from the last field of an attribute list entry.
enum class c_use : unsigned char { optional, required };
// optional and mandatory come from CHILD's third argument, list from LIST and text from TEXT.
enum class c_child_kind : unsigned char { optional, mandatory, list, text };

// value points at the attribute's stored value, whose real type is the one the descriptor's
// c_value_type names; present points at the flag HasX() reports.
struct c_attribute_slot {
    void* value;
    bool* present;
};

struct c_attribute_descriptor {
    std::string_view name;
    c_value_type type;
    c_use use;
    // The generated function static_casts its argument to the declaring class, so it must only be
    // given an object of that class.
    c_attribute_slot (*slot)(Cuser_base&);
};

struct c_element_type;

// The function pointers a kind does not use are null, so callers must switch on kind before
// calling any of them.
struct c_child_descriptor {
    std::string_view name;
    c_child_kind kind;
    const c_element_type& (*type)();     // optional, mandatory, list
    Cuser_base* (*object)(Cuser_base&);  // optional, mandatory
    bool* (*present)(Cuser_base&);       // optional, mandatory, text
    Tlist_base* (*list)(Cuser_base&);    // list
    std::string* (*text)(Cuser_base&);   // text
};

// The spans exclude the trailing empty entry LMX_ELEMENT_TYPE adds, so an element with no
// attributes has an empty attributes span.
struct c_element_type {
    std::span<const c_attribute_descriptor> attributes;
    std::span<const c_child_descriptor> children;
};

// What the generic reader and writer need to know about a whole document.
struct c_document_type {
    // root_name is the element name of the top element; root_type gives that element's table, from
    // which every nested table is reached through the child descriptors.
    std::string_view root_name;
    const c_element_type& (*root_type)();
    std::string_view program_file;  // names the binding in the last-error report
};

// The binding tracks attributes already read in one 64-bit set.
inline constexpr size_t kMaxAttributesPerElement = 64;

}  // namespace lmx

// ---- class generation -------------------------------------------------------------------

#define LMX_ATTRIBUTE_MEMBER(Name, Type, Default, Use) ::lmx::Tattr<Type> m_##Name{Default};
// X() returns the stored value whether or not HasX() is true; SetX always marks the attribute
// present, and no accessor clears it again.
#define LMX_ATTRIBUTE_ACCESSORS(Name, Type, Default, Use) \
    const Type& Name() const {                            \
        return m_##Name.value;                            \
    }                                                     \
    void Set##Name(Type value) {                          \
        m_##Name.value = std::move(value);                \
        m_##Name.present = true;                          \
    }                                                     \
    bool Has##Name() const {                              \
        return m_##Name.present;                          \
    }

// The child object always exists inside its parent; presence is the separate flag, false until the
// child is read or MutableX() is called.
#define LMX_CHILD_MEMBER(Name, Class, Occurs) \
    Class m_##Name;                           \
    bool m_has##Name = false;
#define LMX_LIST_MEMBER(Name, Class) ::lmx::Tlist<Class> m_##Name;
#define LMX_TEXT_MEMBER(Name) ::lmx::Tattr<::lmx::xs_string> m_##Name;

// Reading through X() leaves presence alone, but MutableX() sets it even if nothing is changed
// afterwards, so calling it only to look makes HasX() true.
#define LMX_CHILD_ACCESSORS(Name, Class, Occurs) \
    const Class& Name() const {                  \
        return m_##Name;                         \
    }                                            \
    Class& Mutable##Name() {                     \
        m_has##Name = true;                      \
        return m_##Name;                         \
    }                                            \
    bool Has##Name() const {                     \
        return m_has##Name;                      \
    }
// A repeated element has no presence flag; an empty list stands for no occurrences.
#define LMX_LIST_ACCESSORS(Name, Class)       \
    ::lmx::Tlist<Class>& Name() {             \
        return m_##Name;                      \
    }                                         \
    const ::lmx::Tlist<Class>& Name() const { \
        return m_##Name;                      \
    }
// A text-only element is stored like an attribute, as a string with a presence flag.
#define LMX_TEXT_ACCESSORS(Name)            \
    const ::lmx::xs_string& Name() const {  \
        return m_##Name.value;              \
    }                                       \
    void Set##Name(::lmx::xs_string text) { \
        m_##Name.value = std::move(text);   \
        m_##Name.present = true;            \
    }                                       \
    bool Has##Name() const {                \
        return m_##Name.present;            \
    }

// Members are private and reached through the public accessors or the descriptor functions. swap
// goes through the class's implicitly generated move constructor and move assignment, three moves
// in all. Type() is only declared here and must be defined by LMX_ELEMENT_TYPE.
#define LMX_ELEMENT_CLASS_BEGIN(Class, ATTRIBUTES, CHILDREN)                  \
    class Class : public ::lmx::Cuser_base {                                  \
        ATTRIBUTES(LMX_ATTRIBUTE_MEMBER)                                      \
        CHILDREN(LMX_CHILD_MEMBER, LMX_LIST_MEMBER, LMX_TEXT_MEMBER)          \
                                                                              \
    public:                                                                   \
        ATTRIBUTES(LMX_ATTRIBUTE_ACCESSORS)                                   \
        CHILDREN(LMX_CHILD_ACCESSORS, LMX_LIST_ACCESSORS, LMX_TEXT_ACCESSORS) \
        /* Exchanges the full contents of two objects. */                     \
        void swap(Class& other) noexcept {                                    \
            Class held(std::move(other));                                     \
            other = std::move(*this);                                         \
            *this = std::move(held);                                          \
        }                                                                     \
        static const ::lmx::c_element_type& Type();

// Closes the class; a class that needs extra members puts them between BEGIN and END, as the
// document roots do.
#define LMX_ELEMENT_CLASS_END \
    }                         \
    ;

// The single-macro form for classes that need no members besides the generated ones.
#define LMX_ELEMENT_CLASS(Class, ATTRIBUTES, CHILDREN)   \
    LMX_ELEMENT_CLASS_BEGIN(Class, ATTRIBUTES, CHILDREN) \
    LMX_ELEMENT_CLASS_END

// A root class also describes its document.
#define LMX_DOCUMENT_ROOT static const ::lmx::c_document_type& Document();

// ---- binding tables (in the document's source file) --------------------------------------

#define LMX_ATTRIBUTE_DESCRIPTOR(Name, Type, Default, Use)                                   \
    ::lmx::c_attribute_descriptor{#Name, ::lmx::value_type_of<Type>(), ::lmx::c_use::Use,    \
                                  [](::lmx::Cuser_base& object) -> ::lmx::c_attribute_slot { \
                                      auto& attribute = static_cast<Self&>(object).m_##Name; \
                                      return {&attribute.value, &attribute.present};         \
                                  }},
// The descriptor macros use Self, which only LMX_ELEMENT_TYPE defines, so they compile only inside
// it. Because they expand inside the member function Class::Type(), their lambdas may reach the
// private members. For example, CHILD(PathsToScan, CPathsToScan, optional) gives the name
// "PathsToScan", kind optional, type &CPathsToScan::Type, an object function returning
// &m_PathsToScan and a present function returning &m_hasPathsToScan.
#define LMX_CHILD_DESCRIPTOR(Name, Class, Occurs)                                                   \
    ::lmx::c_child_descriptor{                                                                      \
        #Name,                                                                                      \
        ::lmx::c_child_kind::Occurs,                                                                \
        &Class::Type,                                                                               \
        [](::lmx::Cuser_base& o) -> ::lmx::Cuser_base* { return &static_cast<Self&>(o).m_##Name; }, \
        [](::lmx::Cuser_base& o) -> bool* { return &static_cast<Self&>(o).m_has##Name; },           \
        nullptr,                                                                                    \
        nullptr},
// A list entry fills only type and list; the Tlist itself records how many items were read.
#define LMX_LIST_DESCRIPTOR(Name, Class)                                          \
    ::lmx::c_child_descriptor{#Name,                                              \
                              ::lmx::c_child_kind::list,                          \
                              &Class::Type,                                       \
                              nullptr,                                            \
                              nullptr,                                            \
                              [](::lmx::Cuser_base& o) -> ::lmx::Tlist_base* { return &static_cast<Self&>(o).m_##Name; }, \
                              nullptr},
// A text entry has no element type; present and text both point into the same string-with-flag
// member.
#define LMX_TEXT_DESCRIPTOR(Name)                                                              \
    ::lmx::c_child_descriptor{                                                                 \
        #Name,                                                                                 \
        ::lmx::c_child_kind::text,                                                             \
        nullptr,                                                                               \
        nullptr,                                                                               \
        [](::lmx::Cuser_base& o) -> bool* { return &static_cast<Self&>(o).m_##Name.present; }, \
        nullptr,                                                                               \
        [](::lmx::Cuser_base& o) -> ::lmx::xs_string* { return &static_cast<Self&>(o).m_##Name.value; }},

// The trailing empty entry keeps the arrays valid for types without attributes or children;
// the spans leave it out.
#define LMX_ELEMENT_TYPE(Class, ATTRIBUTES, CHILDREN)                                                       \
    const ::lmx::c_element_type& Class::Type() {                                                            \
        using Self = Class;                                                                                 \
        static const ::lmx::c_attribute_descriptor attributes[] = {ATTRIBUTES(LMX_ATTRIBUTE_DESCRIPTOR){}}; \
        static const ::lmx::c_child_descriptor children[] = {                                               \
            CHILDREN(LMX_CHILD_DESCRIPTOR, LMX_LIST_DESCRIPTOR, LMX_TEXT_DESCRIPTOR){}};                    \
        static_assert(std::size(attributes) - 1 <= ::lmx::kMaxAttributesPerElement);                        \
        static const ::lmx::c_element_type type{{attributes, std::size(attributes) - 1},                    \
                                                {children, std::size(children) - 1}};                       \
        return type;                                                                                        \
    }

// The document description is built once, on first call, and names Class::Type as the root's
// table.
#define LMX_DOCUMENT_TYPE(Class, RootName, ProgramFile)                                    \
    const ::lmx::c_document_type& Class::Document() {                                      \
        static const ::lmx::c_document_type document{RootName, &Class::Type, ProgramFile}; \
        return document;                                                                   \
    }
