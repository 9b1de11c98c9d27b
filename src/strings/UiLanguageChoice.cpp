/*
 * Picks the user-interface language. A user language that has its own texts is kept, and any other
 * is replaced by the language named by the neutral table's language code.
 */
#include "strings/UiLanguageChoice.h"

#include <string>

#include "platform/UiLanguage.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/StringTable.h"

namespace zavro::strings {

namespace {

// Returns an empty string when the neutral table lacks the id, because a failed load leaves the
// text unchanged.
std::string NeutralText(uint32_t id) {
    std::string text;
    LoadStringForLanguage(kNeutralLanguage, id, text);
    return text;
}

}  // namespace

uint16_t ChooseUserInterfaceLanguage(uint16_t userLanguage) {
    using namespace zavro::platform;
    switch (userLanguage) {
        case LANG_ID_GERMAN:
        case LANG_ID_ENGLISH_US:
        case LANG_ID_ITALIAN:
        case LANG_ID_PORTUGUESE_BRAZIL:
            return userLanguage;
        default:
            break;
    }
    // The build's own language decides for everybody else.
    const std::string code = NeutralText(IDS_LANGUAGE_CODE);
    // German is compared first, then Italian, then Portuguese, and the first equal code wins.
    if (code == NeutralText(IDS_LANGUAGE_CODE_GERMAN)) return LANG_ID_GERMAN;
    if (code == NeutralText(IDS_LANGUAGE_CODE_ITALIAN)) return LANG_ID_ITALIAN;
    if (code == NeutralText(IDS_LANGUAGE_CODE_PORTUGUESE)) return LANG_ID_PORTUGUESE_BRAZIL;
    return LANG_ID_ENGLISH_US;
}

}  // namespace zavro::strings
