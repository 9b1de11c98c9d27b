// Elevation: what counts as elevated, and what the elevated copy is started with.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        for (const char* name :
             {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "ZAVRO_ELEVATE"}) {
            m_sandbox->SetEnv(name, std::nullopt);
        }
    }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

TEST_F(ElevationTest, PkexecCarriesDisplayAndSandbox) {
    m_sandbox->SetEnv("DISPLAY", ":5");
    m_sandbox->SetEnv("XAUTHORITY", "/home/u/.Xauthority");
    EXPECT_EQ(
        ElevationCommand("/media/x/zavro-setup", {"/PAGE", "0"}),
        (std::vector<std::string>{"pkexec", "env", "DISPLAY=:5", "XAUTHORITY=/home/u/.Xauthority",
                                  "ZAVRO_ROOT=" + m_sandbox->root(), "/media/x/zavro-setup", "/PAGE", "0"}));
    // The installed program outside a sandbox is what the polkit action names.
    m_sandbox->SetEnv("ZAVRO_ROOT", std::nullopt);
    EXPECT_EQ(ElevationCommand("/usr/bin/zavro-setup", {"/U"}),
              (std::vector<std::string>{"pkexec", "/usr/bin/zavro-setup", "/U"}));
}

TEST_F(ElevationTest, RecordedElevationReportsStartAndRefusal) {
    zavro::test::TempFolder folder;
    const std::string record = folder.Child("record");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {"/PROXYPASSWORD", "a b"}), ERROR_SUCCESS);
    EXPECT_EQ(zavro::test::ReadFile(record), "/opt/x/zavro-setup\n/PROXYPASSWORD\na b\n");

    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {}), ERROR_CANCELLED);
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 1");
    EXPECT_EQ(StartElevated("/opt/x/zavro-setup", {}), ERROR_ACCESS_DENIED);
}

TEST_F(ElevationTest, EffectiveUserCanBeStoodIn) {
    m_sandbox->SetEnv("ZAVRO_EUID", "0");
    EXPECT_TRUE(IsProcessElevated());
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    EXPECT_FALSE(IsProcessElevated());
}

}  // namespace
