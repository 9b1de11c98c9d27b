#pragma once
// The notices of the requirements page: which one is due, and its texts. Kept apart from the page so
// the order and the texts can be checked on any state without a window.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

namespace zavro::wizard {

enum class Notice { None, Downgrade, Upgrade, Incompatibles, NoInternet };

struct NoticeState {
    bool downgrade = false;
    bool upgrade = false;
    bool incompatiblesFound = false;
    bool internetReachable = true;
};

// The first notice whose condition holds, in the order downgrade, upgrade, interfering programs,
// no internet; None when nothing is to be shown.
Notice NextNotice(const NoticeState& state);

struct NoticeTexts {
    std::string title;        // 1129
    std::string firstLine;    // 1130
    std::string mainText;     // 1127
    std::string closingLine;  // 1132
    bool closeOnly = false;   // only "Close" is offered
};

// The notice's texts; loadString reads a string of the application's language (empty when missing).
NoticeTexts ComposeNotice(Notice notice, const std::function<std::string(uint32_t)>& loadString,
                          int32_t installedProductCode, int32_t newProductCode,
                          const std::list<std::string>& incompatibles);

}  // namespace zavro::wizard
