/*
 * Turns POSIX locale names into numeric language ids through a fixed table, and keeps an optional
 * per-thread override. GetThreadUILanguage returns the override when one is set. Otherwise it
 * reads the environment again on each call through GetUserDefaultUILanguage, so later changes to
 * LANG and the like are seen.
 */
#include "platform/UiLanguage.h"

#include <cstdlib>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace zavro::platform {

namespace {
// 0 means this thread has no override, and every thread starts there; that is why
// SetThreadUILanguage refuses 0.
thread_local uint16_t t_threadLanguage = 0;

struct LocaleMapping {
    const char* name;  // "ll" or "ll_CC"; the longer name is tried first
    uint16_t language;
};

constexpr LocaleMapping kMappings[] = {
    {"pt_BR", 1046}, {"pt_PT", 2070}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"de_AT", 3079},
    {"de_CH", 2055}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_BE", 2060}, {"it_CH", 2064}, {"es_MX", 2058},
    {"zh_TW", 1028}, {"zh_CN", 2052}, {"nl_BE", 2067}, {"de", 1031},    {"en", 1033},    {"it", 1040},
    {"pt", 2070},    {"fr", 1036},    {"es", 3082},    {"nl", 1043},    {"sv", 1053},    {"da", 1030},
    {"fi", 1035},    {"nb", 1044},    {"no", 1044},    {"pl", 1045},    {"cs", 1029},    {"hu", 1038},
    {"ru", 1049},    {"tr", 1055},    {"el", 1032},    {"ja", 1041},    {"ko", 1042},    {"zh", 2052},
};
}  // namespace

uint16_t LanguageIdFromLocaleName(std::string_view locale) {
    // Cut the codeset and modifier: "de_DE.UTF-8@euro" -> "de_DE".
    const size_t end = locale.find_first_of(".@");
    if (end != std::string_view::npos) locale = locale.substr(0, end);
    if (locale.empty() || locale == "C" || locale == "POSIX") return LANG_ID_ENGLISH_US;
    // Without an underscore the whole name is the language. Trace: "de_DE" matches no full entry
    // in the first loop, then its language "de" matches in the second and gives 1031; "pt_AO"
    // falls back to "pt".
    const std::string_view language = locale.substr(0, locale.find('_'));
    for (const auto& mapping : kMappings) {
        if (locale == mapping.name) return mapping.language;
    }
    for (const auto& mapping : kMappings) {
        if (language == mapping.name) return mapping.language;
    }
    return LANG_ID_ENGLISH_US;
}

uint16_t GetUserDefaultUILanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty value is passed over, but the first non-empty one decides even when it has no
        // mapping: LC_ALL=xx gives 1033 without looking at LANG.
        if (value && *value) return LanguageIdFromLocaleName(value);
    }
    return LANG_ID_ENGLISH_US;
}

uint16_t SetThreadUILanguage(uint16_t language) {
    if (language == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    t_threadLanguage = language;
    return language;
}

uint16_t GetThreadUILanguage() {
    return t_threadLanguage ? t_threadLanguage : GetUserDefaultUILanguage();
}

}  // namespace zavro::platform
