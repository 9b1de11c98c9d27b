/*
 * Maps a ProductStatus to the level and texts the status window shows. A missing service
 * short-circuits to ServiceMissing, with every line set to Unknown. Otherwise the level is
 * Protected only when protection is on and definitions both exist and are fresh; in every other
 * case it is AtRisk.
 */
#include "StatusViewModel.h"

namespace zavro::tqamui {

StatusView MakeStatusView(const ProductStatus& status) {
    StatusView view;
    if (!status.serviceRunning) {
        view.level = StatusLevel::ServiceMissing;
        view.headline = "The ZAVRO service is not running";
        view.detail = "Your computer is not protected. Start the service (tqamd) or reinstall ZAVRO.";
        view.protection = "Unknown";
        view.definitions = "Unknown";
        view.lastScan = "Unknown";
        return view;
    }
    // An empty version counts as no definitions, so a fresh flag without a version is still not
    // good.
    const bool hasDefinitions = !status.definitionsVersion.empty();
    view.protectionGood = status.activeProtection;
    view.protection = status.activeProtection ? "On" : "Off";
    view.definitionsGood = hasDefinitions && status.definitionsFresh;
    if (!hasDefinitions) {
        view.definitions = "None installed";
    } else {
        // For example, version "812" with no date and not fresh gives "Version 812 – out of date".
        view.definitions = "Version " + status.definitionsVersion;
        if (!status.definitionsDate.empty()) view.definitions += " of " + status.definitionsDate;
        view.definitions += status.definitionsFresh ? " \u2013 up to date" : " \u2013 out of date";
    }
    view.lastScan = status.lastScan.empty() ? "No scan yet" : status.lastScan;

    if (view.protectionGood && view.definitionsGood) {
        view.level = StatusLevel::Protected;
        view.headline = "You are protected";
        view.detail = "ZAVRO is watching over this computer.";
    } else {
        view.level = StatusLevel::AtRisk;
        view.headline = "Your computer is at risk";
        // The order picks the single reason shown: with protection off and no definitions, only
        // protection is named.
        if (!view.protectionGood) {
            view.detail = "Active protection is off.";
        } else if (!hasDefinitions) {
            view.detail = "ZAVRO has no threat definitions yet.";
        } else {
            view.detail = "The threat definitions are out of date.";
        }
    }
    return view;
}

}  // namespace zavro::tqamui
