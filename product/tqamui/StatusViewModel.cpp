/*
 * Maps a ProductStatus to StatusView texts and flags in one pass. With no service, every row reads
 * Unknown and the level is ServiceMissing. Otherwise each row is filled, and the level is
 * Protected only when protection is on and definitions are present and fresh; every other case is
 * AtRisk.
 */
#include "StatusViewModel.h"

#include "WindowTexts.h"

namespace zavro::tqamui {

namespace {

std::string ProductLine(const ProductStatus& status, uint16_t language) {
    // An empty version gives the unknown-version line whatever the name. A version with no name
    // uses ZAVRO, so "" and "2.1" give "ZAVRO, version 2.1" in English.
    if (status.productVersion.empty()) return WindowText(Text::VersionUnknown, language);
    const std::string name = status.productName.empty() ? std::string("ZAVRO") : status.productName;
    return WindowText(Text::ProductVersion, language, {name, status.productVersion});
}

}  // namespace

StatusView MakeStatusView(const ProductStatus& status, uint16_t language) {
    auto text = [language](Text id) { return WindowText(id, language); };
    StatusView view;
    view.product = ProductLine(status, language);
    if (!status.serviceRunning) {
        view.level = StatusLevel::ServiceMissing;
        view.headline = text(Text::ServiceMissingHeadline);
        view.detail = text(Text::ServiceMissingDetail);
        view.protection = text(Text::Unknown);
        view.definitions = text(Text::Unknown);
        view.lastScan = text(Text::Unknown);
        return view;
    }
    const bool hasDefinitions = !status.definitionsVersion.empty();
    view.protectionGood = status.activeProtection;
    view.protection = text(status.activeProtection ? Text::On : Text::Off);
    // Freshness counts only when definitions are present: no version with definitionsFresh true is
    // still not good.
    view.definitionsGood = hasDefinitions && status.definitionsFresh;
    if (!hasDefinitions) {
        view.definitions = text(Text::NoDefinitions);
    } else {
        const std::string version =
            status.definitionsDate.empty()
                ? WindowText(Text::DefinitionsVersion, language, {status.definitionsVersion})
                : WindowText(Text::DefinitionsVersionOfDate, language,
                             {status.definitionsVersion, status.definitionsDate});
        view.definitions =
            WindowText(status.definitionsFresh ? Text::UpToDate : Text::OutOfDate, language, {version});
    }
    // The service's last-scan text is shown as it comes, untranslated.
    view.lastScan = status.lastScan.empty() ? text(Text::NoScanYet) : status.lastScan;

    if (view.protectionGood && view.definitionsGood) {
        view.level = StatusLevel::Protected;
        view.headline = text(Text::ProtectedHeadline);
        view.detail = text(Text::ProtectedDetail);
    } else {
        view.level = StatusLevel::AtRisk;
        view.headline = text(Text::AtRiskHeadline);
        // Only one detail is shown, by priority: protection off wins over missing definitions,
        // which wins over stale ones.
        if (!view.protectionGood) {
            view.detail = text(Text::ProtectionOffDetail);
        } else if (!hasDefinitions) {
            view.detail = text(Text::NoDefinitionsDetail);
        } else {
            view.detail = text(Text::DefinitionsOutOfDateDetail);
        }
    }
    return view;
}

}  // namespace zavro::tqamui
