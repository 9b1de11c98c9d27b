#include "strings/MfcHelper.h"

#include "log/ClientLog.h"
#include "platform/UiLanguage.h"
#include "strings/StringTable.h"

namespace MfcHelper {

bool LoadStringSafely(uint32_t id, std::string& out) {
    const auto& catalog = zavro::strings::StringCatalog::Embedded();
    if (const std::string* text = catalog.FindWithFallback(zavro::platform::GetThreadUILanguage(), id)) {
        out = *text;
        return true;
    }
    out = "!MISSING!";
    ClientLog(LOG_LEVEL_ERROR, "Resources", "MfcHelper::LoadStringSafely",
              "Could not load string resource for ID %u.", static_cast<unsigned>(id));
    return false;
}

std::string LoadText(uint32_t id) {
    std::string text;
    LoadStringSafely(id, text);
    return text;
}

}  // namespace MfcHelper

bool LoadStringForLanguage(uint16_t language, uint32_t id, std::string& out) {
    // A missing block of the id (id / 16 + 1) and a missing entry in a present block end the same way.
    const std::string* text = zavro::strings::StringCatalog::Embedded().Find(language, id);
    if (!text) return false;
    out = *text;
    return true;
}
