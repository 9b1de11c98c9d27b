#pragma once
// Every text of the product's window, in the four languages of the product. The language is chosen
// as the setup program chooses it (strings/UiLanguageChoice.h).

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zavro::tqamui {

enum class Text {
    ServiceMissingHeadline,
    ServiceMissingDetail,
    Unknown,
    On,
    Off,
    NoDefinitions,
    DefinitionsVersion,        // %1 the version
    DefinitionsVersionOfDate,  // %1 the version, %2 its date
    UpToDate,                  // %1 the definitions' version text
    OutOfDate,                 // %1 the definitions' version text
    NoScanYet,
    ProtectedHeadline,
    ProtectedDetail,
    AtRiskHeadline,
    ProtectionOffDetail,
    NoDefinitionsDetail,
    DefinitionsOutOfDateDetail,
    ProtectionRow,
    DefinitionsRow,
    LastScanRow,
    CheckedAt,       // %1 the time
    ProductVersion,  // %1 the product's name, %2 its version
    VersionUnknown,
};

// The text in the language (a LANGID); English for a language the window has no texts for.
std::string WindowText(Text text, uint16_t language);

// The text with %1, %2, ... replaced by the values in order; a value is never read as a pattern.
std::string WindowText(Text text, uint16_t language, std::initializer_list<std::string> values);

}  // namespace zavro::tqamui
