// Where the login accounts begin, as login.defs sets it.

#include <gtest/gtest.h>

#include "platform/LoginAccounts.h"
#include "support/TempFolder.h"

namespace {

using zavro::platform::FirstLoginUid;
using zavro::platform::kDefaultFirstLoginUid;

// Each case writes its text as its own file and expects FirstLoginUid to read UID_MIN from it.
TEST(LoginAccountsTest, FirstLoginUidComesFromUidMin) {
    zavro::test::TempFolder folder;
    struct Case {
        const char* name;
        const char* text;
        uid_t first;
    };
    // Only an exact UID_MIN key counts, and the last one wins. A value that is commented out, not
    // a number, 0 or too large for uid_t gives kDefaultFirstLoginUid.
    const Case cases[] = {
        {"set", "MAIL_DIR /var/mail\nUID_MIN\t\t\t 2000\nUID_MAX 60000\n", 2000},
        {"commented out", "#UID_MIN 500\n", kDefaultFirstLoginUid},
        {"other names that contain it", "SUB_UID_MIN 100000\nSYS_UID_MIN 101\n", kDefaultFirstLoginUid},
        {"not a number", "UID_MIN 12ab\n", kDefaultFirstLoginUid},
        {"root's id", "UID_MIN 0\n", kDefaultFirstLoginUid},
        {"out of range", "UID_MIN 99999999999999999999\n", kDefaultFirstLoginUid},
        {"the last setting wins", "UID_MIN 1500\nUID_MIN 3000\n", 3000},
    };
    for (const Case& c : cases) {
        // The file is named after the case, so no case reads another case's text.
        const std::string path = folder.Child(std::string(c.name) + ".defs");
        ASSERT_TRUE(zavro::test::WriteFile(path, c.text));
        EXPECT_EQ(FirstLoginUid(path), c.first) << c.name;
    }
    // A file that does not exist also gives the default.
    EXPECT_EQ(FirstLoginUid(folder.Child("missing.defs")), kDefaultFirstLoginUid);
}

}  // namespace
