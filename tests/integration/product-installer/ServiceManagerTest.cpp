// The service under systemd: what the installer asks systemctl (here a recording stand-in named
// by ZAVRO_SYSTEMCTL, as a test cannot run systemd), and an installation undone when the
// service does not start.

#include <sys/stat.h>

#include <filesystem>

#include "ProductPackageSupport.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

class ServiceManagerTest : public ProductPackageTest {
protected:
    void SetUp() override {
        m_calls = m_sandbox.scratch() + "/systemctl-calls";
        m_systemctl = m_sandbox.scratch() + "/systemctl";
        // "is-active" answers "not running", "is-enabled" "enabled"; SYSTEMCTL_FAIL names a
        // command that fails.
        WriteFile(m_systemctl,
                  "#!/bin/sh\n"
                  "echo \"$*\" >> '" +
                      m_calls +
                      "'\n"
                      "[ \"$1\" = \"$SYSTEMCTL_FAIL\" ] && exit 1\n"
                      "[ \"$1\" = is-active ] && exit 3\n"
                      "exit 0\n");
        ::chmod(m_systemctl.c_str(), 0755);
        m_sandbox.SetEnv("ZAVRO_SYSTEMCTL", m_systemctl);
    }
    std::string Calls() const { return ReadFile(m_calls); }

    std::string m_calls;
    std::string m_systemctl;
};

TEST_F(ServiceManagerTest, EnablesAndStartsTheUnitAndRemovesItAgain) {
    const std::string package = PackVersion("5.1.0", "tqamd");
    ASSERT_EQ(Install(package).exitCode, 0) << LogText();
    EXPECT_EQ(Calls(), "is-active --quiet tqamd.service\ndaemon-reload\nenable --now tqamd.service\n");

    std::filesystem::remove(m_calls);
    ASSERT_EQ(Uninstall().exitCode, 0);
    EXPECT_EQ(Calls(), "is-enabled --quiet tqamd.service\ndisable --now tqamd.service\ndaemon-reload\n");
    ExpectNothingInstalled();
}

TEST_F(ServiceManagerTest, AServiceThatDoesNotStartUndoesTheInstallation) {
    const std::string package = PackVersion("5.1.0", "tqamd");
    m_sandbox.SetEnv("SYSTEMCTL_FAIL", "enable");
    EXPECT_EQ(Install(package).exitCode, kStatusFailure);
    ExpectNothingInstalled();
    const std::string log = LogText();
    EXPECT_NE(log.find("Error 1603. ZAVRO could not be installed: " + m_systemctl +
                       " enable --now tqamd.service failed"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace zavro::test
