// The language the setup program and the product's window choose for a user.

#include <gtest/gtest.h>

#include "strings/UiLanguageChoice.h"

namespace zavro::strings {
namespace {

TEST(UiLanguageChoiceTest, TheUsersLanguageWhenThereAreTextsForItElseTheBuildsOwn) {
    struct Case {
        uint16_t user;
        uint16_t chosen;
    };
    const Case cases[] = {
        {1031, 1031},
        {1033, 1033},
        {1040, 1040},
        {1046, 1046},
        // French, European Portuguese, Swiss German: this build is English.
        {1036, 1033},
        {2070, 1033},
        {2055, 1033},
        {0, 1033},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseUserInterfaceLanguage(c.user), c.chosen) << c.user;
    }
}

}  // namespace
}  // namespace zavro::strings
