#include <gtest/gtest.h>

#include "StatusViewModel.h"

namespace zavro::tqamui {
namespace {

struct Case {
    const char* name;
    ProductStatus status;
    StatusLevel level;
    const char* headline;
    const char* detail;
    const char* protection;
    const char* definitions;
    const char* lastScan;
};

TEST(StatusViewModelTest, SaysWhatTheStatusMeans) {
    const Case cases[] = {
        {"all well",
         {true, true, "101", "2026-12-12", true, "2026-12-12 13:40"},
         StatusLevel::Protected,
         "You are protected",
         "ZAVRO is watching over this computer.",
         "On",
         "Version 101 of 2026-12-12 \u2013 up to date",
         "2026-12-12 13:40"},
        {"protection off",
         {true, false, "101", "", true, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "Active protection is off.",
         "Off",
         "Version 101 \u2013 up to date",
         "No scan yet"},
        {"stale definitions",
         {true, true, "99", "2026-01-02", false, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "The threat definitions are out of date.",
         "On",
         "Version 99 of 2026-01-02 \u2013 out of date",
         "No scan yet"},
        {"no definitions",
         {true, true, "", "", false, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "ZAVRO has no threat definitions yet.",
         "On",
         "None installed",
         "No scan yet"},
        // Values left over from an earlier reading mean nothing once the service is gone.
        {"service gone",
         {false, true, "101", "", true, "yesterday"},
         StatusLevel::ServiceMissing,
         "The ZAVRO service is not running",
         "Your computer is not protected. Start the service (tqamd) or reinstall ZAVRO.",
         "Unknown",
         "Unknown",
         "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusView view = MakeStatusView(c.status);
        EXPECT_EQ(view.level, c.level);
        EXPECT_EQ(view.headline, c.headline);
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_EQ(view.protection, c.protection);
        EXPECT_EQ(view.definitions, c.definitions);
        EXPECT_EQ(view.lastScan, c.lastScan);
    }
}

}  // namespace
}  // namespace zavro::tqamui
