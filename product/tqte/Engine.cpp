// libtqte.so: the reference definitions engine, with the two functions of quorl/tqte.h.

#define TQTE_BUILDING_ENGINE
#include <quorl/tqte.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "tqte/DefinitionsCatalog.h"
#include "tqte/DefinitionsInstaller.h"
#include "tqte/DefinitionsLocation.h"

namespace {

using zavro::platform::Utf16ToUtf8;
using zavro::platform::Utf8ToUtf16;
namespace tqte = zavro::tqte;

// An exported function of this library serves as the anchor, so the fallback finds the folder
// beside libtqte.so itself.
std::string Folder() {
    return tqte::DefinitionsFolder(reinterpret_cast<const void*>(&TQCSGetDefVersionW));
}

// "a||b|" gives {"a", "b"}. Empty pieces between, before or after bars are dropped, and an empty
// list gives no paths.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        if (bar > start) paths.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return paths;
}

}  // namespace

extern "C" {

TQTE_API int32_t TQCSGetDefVersionW(char16_t* version, int32_t versionChars) {
    // Fewer than 2 chars cannot hold even one digit and the terminator.
    if (!version || versionChars < 2) return 0;
    try {
        // No definitions, or a damaged catalog, read as version 0: the next update then
        // brings a full package.
        tqte::DefinitionsCatalog catalog;
        const int32_t installed =
            tqte::ReadCatalog(Folder(), catalog) == tqte::CatalogState::Valid ? catalog.version : 0;
        // (snprintf rather than std::to_string: the latter's inline tables would be exported.)
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", installed);
        const std::u16string text = Utf8ToUtf16(digits);
        // Version 1234 needs 5 chars with the terminator, so a buffer of 4 or fewer gets 0 and is
        // left unwritten.
        if (text.size() >= static_cast<size_t>(versionChars)) return 0;
        text.copy(version, text.size());
        version[text.size()] = u'\0';
        return 1;
    } catch (...) {
        return 0;
    }
}

TQTE_API int32_t TQCSApplyDefinitionUpdateW(const char16_t* files, TQCSProgressCallback progress,
                                            void* context) {
    tqte::ApplyError error;
    bool applied = false;
    try {
        const std::vector<std::string> packages = SplitList(Utf16ToUtf8(files));
        TQCSUpdateProgress record{};
        record.context = context;
        record.reload = 1;  // the definitions are switched as a whole, so users reload them
        tqte::ApplyProgress tell;
        if (progress) {
            // The lambda refers to record and the caller's callback by reference, so it may be
            // used only inside this call. Each report reuses the one record, with context and
            // reload kept. A zero return from the callback asks Apply to stop.
            tell = [&](int32_t completed, int32_t total) {
                record.completed = completed;
                record.total = total;
                return progress(&record) != 0;
            };
        }
        // Exceptions from splitting, conversion or the installer land in the handlers below and
        // become a copy failure with the message.
        applied = tqte::DefinitionsInstaller(Folder()).Apply(packages, tell, error);
    } catch (const std::exception& e) {
        error = {TQCS_ERROR_COPY_FAILED, std::string("the update stopped: ") + e.what()};
    } catch (...) {
        error = {TQCS_ERROR_COPY_FAILED, "the update stopped"};
    }
    if (applied) return 1;
    if (progress) {
        const std::u16string text = Utf8ToUtf16(error.text);
        TQCSUpdateProgress record{};
        record.context = context;
        // A failure whose error was left without a code is still reported with a nonzero code, so
        // the callback always tells failure from progress.
        record.errorCode = error.code != 0 ? error.code : TQCS_ERROR_COPY_FAILED;
        record.errorText = text.c_str();
        // The callback's answer is ignored here, and text outlives the call because it is
        // destroyed only at the end of this block.
        progress(&record);
    }
    return 0;
}

}  // extern "C"
