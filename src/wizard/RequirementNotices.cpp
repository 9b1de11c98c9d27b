/*
 * Decides which requirement notice is due and fills in its texts without any window. NextNotice
 * picks by fixed priority. ComposeNotice reads strings through the loadString callback and fills
 * placeholders with product names chosen from the two product codes.
 */
#include "wizard/RequirementNotices.h"

#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace zavro::wizard {

using zavro::strings::FillPlaceholders;

namespace {
constexpr int32_t kProductCodeSibling = 410;
constexpr int32_t kProductCodeBasic = 411;
}  // namespace

Notice NextNotice(const NoticeState& state) {
    // For example, a state with both an upgrade and no internet gives Upgrade. NoInternet is
    // chosen only when the three earlier conditions are all false.
    if (state.downgrade) return Notice::Downgrade;
    if (state.upgrade) return Notice::Upgrade;
    if (state.incompatiblesFound) return Notice::Incompatibles;
    if (!state.internetReachable) return Notice::NoInternet;
    return Notice::None;
}

NoticeTexts ComposeNotice(Notice notice, const std::function<std::string(uint32_t)>& loadString,
                          int32_t installedProductCode, int32_t newProductCode,
                          const std::list<std::string>& incompatibles) {
    NoticeTexts texts;
    // Every notice starts with this title; Upgrade and NoInternet replace it with the second one.
    texts.title = loadString(IDS_BEFORE_CONTINUING);
    switch (notice) {
        // None leaves only the title set.
        case Notice::None:
            break;
        case Notice::Downgrade:
            texts.firstLine = loadString(IDS_DOWNGRADE_LINE);
            texts.mainText = loadString(IDS_DOWNGRADE_TEXT);
            // A downgrade offers only Close.
            texts.closeOnly = true;
            break;
        case Notice::Upgrade: {
            // For the installed product, only code 410 names the sibling product; any other code
            // names the basic one.
            const std::string installed = loadString(
                installedProductCode == kProductCodeSibling ? IDS_PRODUCT_SIBLING : IDS_PRODUCT_BASIC);
            // For the new product, only code 411 means basic; every other code means full.
            const std::string next =
                loadString(newProductCode == kProductCodeBasic ? IDS_PRODUCT_BASIC : IDS_PRODUCT_FULL);
            texts.title = loadString(IDS_BEFORE_CONTINUING_2);
            texts.firstLine = FillPlaceholders(loadString(IDS_UPGRADE_LINE), {installed});
            // The installed product fills the first placeholder and the new one the second. For
            // example, codes 410 and 412 give the sibling and full names.
            texts.mainText = FillPlaceholders(loadString(IDS_UPGRADE_TEXT), {installed, next});
            break;
        }
        case Notice::Incompatibles:
            texts.firstLine = loadString(IDS_INCOMPATIBLES_LINE);
            // Each name is preceded by a line break, so {"A", "B"} gives "\nA\nB" and the text
            // begins with a break; an empty list leaves the text empty.
            for (const std::string& name : incompatibles) texts.mainText += "\n" + name;
            texts.closingLine = loadString(IDS_INCOMPATIBLES_CLOSING);
            break;
        case Notice::NoInternet:
            texts.title = loadString(IDS_BEFORE_CONTINUING_2);
            texts.firstLine = loadString(IDS_NO_INTERNET_LINE);
            texts.mainText = loadString(IDS_NO_INTERNET_TEXT);
            break;
    }
    return texts;
}

}  // namespace zavro::wizard
