// The update service's address: the built-in one, unless an operator's policy names a mirror.

#include <gtest/gtest.h>

#include <optional>

#include "install/UpdateServiceAddress.h"
#include "log/ClientLoggerInit.h"
#include "log/CsidlFilePath.h"
#include "platform/Registry.h"
#include "support/LogFileText.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// The address returned when no usable machine policy value exists; every fallback case expects
// exactly this string.
constexpr const char* kBuiltIn = "http://quorl.ostrel.com/QUORL/quorl.aspx";
// The first test writes the mirror value under this key in the local machine hive, and the second
// test writes it in the current user hive.
constexpr const char* kPolicyKey = "Software\\Policies\\Ostrel Software\\ZAVRO";

// Reads the client log back from the Logs folder that DetermineCsidlFilePath resolves, so a test
// can check what the logger wrote; the calling test fails if the folder cannot be found.
std::string LogText() {
    std::string folder;
    EXPECT_TRUE(ClientUtils::DetermineCsidlFilePath("Logs", folder));
    return zavro::test::ReadLogText(folder + "/" + CClientLoggerInit::kBaseName + ".csv");
}

TEST(UpdateServiceAddress, PolicyValueReplacesTheBuiltInAddress) {
    struct Case {
        const char* name;
        std::optional<RegistryValue> policy;  // nullopt: no policy key at all
        std::string expected;
    };
    const Case cases[] = {
        {"no policy", std::nullopt, kBuiltIn},
        {"mirror", RegistryValue::String("http://mirror.example.test:8080/QUORL/quorl.aspx"),
         "http://mirror.example.test:8080/QUORL/quorl.aspx"},
        {"empty value", RegistryValue::String(""), kBuiltIn},
        {"not a string", RegistryValue::DWord(1), kBuiltIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new sandbox, so a policy key written by one case is gone before the
        // next case runs.
        zavro::test::TestSandbox sandbox;
        if (c.policy) {
            RegistryKey key;
            ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, kPolicyKey, key), 0u);
            ASSERT_EQ(key.SetValue("updateserviceurl", *c.policy), 0u);  // names are case-insensitive
        }
        {
            // The logger lives only in this block, so it is destroyed before LogText opens the
            // file below.
            CClientLoggerInit log;
            EXPECT_EQ(UpdateServiceAddress(), c.expected);
        }
        // Every case, the fallbacks included, expects the address that was chosen to appear
        // somewhere in the log text.
        EXPECT_NE(LogText().find(c.expected), std::string::npos) << "the address used is logged";
    }
}

TEST(UpdateServiceAddress, PolicyOfTheUserHiveIsNotConsulted) {
    zavro::test::TestSandbox sandbox;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kPolicyKey, key), 0u);
    // Only the user hive holds a value here, and the result is still the built-in address.
    ASSERT_EQ(key.SetString("UpdateServiceURL", "http://user.example.test/QUORL/quorl.aspx"), 0u);
    EXPECT_EQ(UpdateServiceAddress(), kBuiltIn);
}

}  // namespace
