/*
 * Maps a binding error code to its fixed English message. Codes 0 to 46 index the general table
 * directly, and the nine user-defined codes index their own table; any other code yields an empty
 * view.
 */
#include "lmx/BindingErrorCodes.h"

#include <array>

namespace lmx {
namespace {

// The array index is the error code, so the order of these texts must match the code values; index
// 0 is the success text.
constexpr std::array<std::string_view, 47> kMessages = {
    "No Error",
    "Unable to open file",
    "Violation of xs:all cardinality constraints",
    "Attribute has already been read",
    "Attributes found in anonymous compositor",
    "XML badly formed",
    "XML character encoding not supported",
    "Inappropriate choice option selected",
    "Badly formed comment",
    "Badly formed DTD",
    "Bad end of element",
    "Bad start tag end",
    "Syntax error in end tag",
    "Bad XML Decl spec",
    "Unsupported XML version",
    "Mis-match between specified char encoding and read bytes",
    "Element not found",
    "Reference to external entity",
    "Fraction digits exceeded",
    "Length too long",
    "Length too short",
    "Mandatory element missing",
    "No pattern matched",
    "Not well formed",
    "Recursive entity definition",
    "Required attribute(s) missing",
    "Element instances exceeds maxOccurs",
    "Total digits exceeded",
    "Unable to read attribute value",
    "Unable to read element value",
    "Unknown element in xs:all",
    "Unknown element in complexContent",
    "Unexpected empty element",
    "Unexpected entity",
    "Unexpected end of message",
    "Invalid value format for this type",
    "Value greater than specified maximum",
    "Value less than specified minimum",
    "Value does not match enumerations",
    "Unexpected attribute",
    "Nilled element body not empty",
    "Entity not found",
    "Undefined error",
    "Value does not match specified fixed constraint",
    "Unknown xsi:type",
    "Type not set",
    "min/max occurs error on marshaling",
};

// Holds one text per user-defined code, from ELMX_USER_DEFINED_1 to ELMX_USER_DEFINED_9 in order.
constexpr std::array<std::string_view, 9> kUserMessages = {
    "User defined error 1", "User defined error 2", "User defined error 3",
    "User defined error 4", "User defined error 5", "User defined error 6",
    "User defined error 7", "User defined error 8", "User defined error 9",
};

}  // namespace

std::string_view error_message(int code) {
    // Example: code 5 returns "XML badly formed". A negative code, or one of 47 or more, skips
    // this table.
    if (code >= 0 && code < static_cast<int>(kMessages.size())) return kMessages[code];
    // The subtraction turns the user codes into indexes 0 to 8.
    if (code >= ELMX_USER_DEFINED_1 && code <= ELMX_USER_DEFINED_9)
        return kUserMessages[code - ELMX_USER_DEFINED_1];
    // Any other code gives an empty view, so format_error writes nothing after "Error: ".
    return {};
}

}  // namespace lmx
