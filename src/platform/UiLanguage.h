#pragma once
// The user-interface language as a LANGID, taken from the locale (LC_ALL, LC_MESSAGES, LANG).

#include <cstdint>
#include <string_view>

namespace zavro::platform {

inline constexpr uint16_t LANG_ID_GERMAN = 1031;
inline constexpr uint16_t LANG_ID_ENGLISH_US = 1033;
inline constexpr uint16_t LANG_ID_ITALIAN = 1040;
inline constexpr uint16_t LANG_ID_PORTUGUESE_BRAZIL = 1046;

// The LANGID of a locale name such as "de_DE.UTF-8", "pt_BR" or "fr_FR@euro";
// 1033 for "C", "POSIX", an empty name and languages without a mapping.
uint16_t LanguageIdFromLocaleName(std::string_view locale);

// The user's default user-interface language: the first of LC_ALL, LC_MESSAGES and LANG that is set.
uint16_t GetUserDefaultUILanguage();

// The calling thread's user-interface language. Setting 0 fails and returns 0 (last error
// ERROR_INVALID_PARAMETER); otherwise the language is returned.
uint16_t SetThreadUILanguage(uint16_t language);
uint16_t GetThreadUILanguage();

}  // namespace zavro::platform
