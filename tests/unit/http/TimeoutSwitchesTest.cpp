// The transfer limits' test switches shorten them inside a sandbox root owns and nowhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/CurlSession.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace zavro::http {
namespace {

// The environment switches are set inside the sandbox; TimeoutsFor must honour them only while the
// root is a sandbox that root owns.
TEST(TimeoutSwitchesTest, HonouredOnlyInASandboxRootOwns) {
    test::TestSandbox sandbox;
    sandbox.SetEnv("ZAVRO_HTTP_STALL_SECONDS", "2");
    sandbox.SetEnv("ZAVRO_HTTP_TIMEOUT_SECONDS", "3");
    const SessionTimeouts defaults;
    // The total limit is 120 seconds plus one second per 4096 bytes, so 4096 bytes give 121.
    const long fullLimit = 120 + 4096 / 4096;  // two minutes and a second for a 4 KiB body

    const SessionTimeouts inSandbox = TimeoutsFor(4096);
    EXPECT_EQ(inSandbox.stallSeconds, 2);
    EXPECT_EQ(inSandbox.totalSeconds, 3);

    test::TempFolder folder;
    // A nullopt root unsets ZAVRO_ROOT, which stands for the real system.
    std::vector<std::pair<const char*, std::optional<std::string>>> elsewhere = {
        {"the real system", std::nullopt}};
    // A second account may not exist; in that case only the real-system case runs.
    if (auto account = test::SecondAccount()) {
        std::filesystem::create_directories(folder.Child("theirs"));
        test::GiveTo(*account, folder.Child("theirs"));
        elsewhere.push_back({"a sandbox the other account owns", folder.Child("theirs")});
    }
    for (const auto& [name, root] : elsewhere) {
        SCOPED_TRACE(name);
        // Moving ZAVRO_ROOT out of the owned sandbox must drop both switches and bring back the
        // defaults.
        sandbox.SetEnv("ZAVRO_ROOT", root);
        const SessionTimeouts timeouts = TimeoutsFor(4096);
        EXPECT_EQ(timeouts.stallSeconds, defaults.stallSeconds);
        EXPECT_EQ(timeouts.totalSeconds, fullLimit);
    }
}

}  // namespace
}  // namespace zavro::http
