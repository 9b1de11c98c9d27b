// The next-version lookup of libquorl against the published service.

#include <gtest/gtest.h>

#include "UpdateClientFixture.h"

namespace zavro::test {
namespace {

TEST_F(UpdateClientTest, VersionLookupReportsTheChosenPackage) {
    struct Case {
        Request request;
        uint32_t versionChars;
        std::string expected;
    };
    const Case cases[] = {
        // Installer packages report the URL's last segment.
        {{"Software", "5.0.0"}, 260, "zavro-setup-5.1.0.bin"},
        {{"Software", "5.1.0"}, 260, "zavro-setup-5.1.2.bin"},  // the incremental package wins
        // Other packages report their PackageVersion.
        {{"ThreatDef", "100"}, 260, "101"},
        // Nothing newer: empty text, and still success.
        {{"Software", "5.1.2"}, 260, ""},
        // A text longer than the buffer is cut to fit, terminator included.
        {{"Software", "5.0.0"}, 8, "zavro-s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.package + " " + c.request.requestorVersion + " into " +
                     std::to_string(c.versionChars));
        const LookupOutcome outcome = NextVersion(c.request, nullptr, c.versionChars, "previous");
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.status, 200u);
        EXPECT_EQ(outcome.version, c.expected);
    }
}

TEST_F(UpdateClientTest, VersionLookupFailsForAnUnknownProductAndClearsTheBuffer) {
    Request request;
    request.product = 999;
    const LookupOutcome outcome = NextVersion(request, nullptr, 260, "previous");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.status, 404u);
    EXPECT_EQ(outcome.version, "");
}

}  // namespace
}  // namespace zavro::test
