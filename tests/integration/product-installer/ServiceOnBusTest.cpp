// The installed service in a sandbox: started detached on a private bus, answering the installed
// command-line client, replaced by an upgrade and stopped by the removal.

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "ProductPackageSupport.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

class ServiceOnBusTest : public ProductPackageTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Payload() + "/files/tqamd")) << "the package carries no product service";
        std::string error;
        ASSERT_TRUE(m_bus.Start(m_sandbox.scratch(), error)) << error;
        m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
    }
    void TearDown() override {
        // A service a failed test left running goes with its sandbox.
        if (const pid_t pid = ServicePid(); pid > 0) ::kill(pid, SIGKILL);
    }
    pid_t ServicePid() const {
        std::ifstream in(m_sandbox.root() + "/run/tqamd.pid");
        long pid = 0;
        return (in >> pid) ? static_cast<pid_t>(pid) : -1;
    }
    static bool Alive(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        return !text.empty() && close != std::string::npos && text.substr(close + 2, 1) != "Z";
    }
    ProgramOutput Tqam(const std::string& command) const {
        return RunProgramSeparately({InstallDir() + "/tqam", command});
    }

    PrivateBus m_bus;
};

TEST_F(ServiceOnBusTest, RunsDetachedAnswersAndGoesWithTheProduct) {
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    const pid_t first = ServicePid();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(Alive(first));  // it outlives the installer
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(first) + "/exe"), fs::path(InstallDir()) / "tqamd");
    const auto folder = Tqam("install-folder");
    EXPECT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_NE(folder.out.find(InstallDir()), std::string::npos) << folder.out;

    // An upgrade stops the old service and starts the new one.
    ASSERT_EQ(Install(Package()).exitCode, 0) << LogText();
    const pid_t second = ServicePid();
    EXPECT_NE(second, first);
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(Alive(second));
    EXPECT_EQ(Tqam("status").exitCode, 0);

    ASSERT_EQ(Uninstall().exitCode, 0);
    EXPECT_FALSE(Alive(second));
    EXPECT_FALSE(fs::exists(m_sandbox.root() + "/run/tqamd.pid"));
    ExpectNothingInstalled();
}

TEST_F(ServiceOnBusTest, AFailureAfterTheStartStopsTheNewServiceAgain) {
    EXPECT_EQ(Install(Package(), "fail").exitCode, kStatusFailure);
    const std::string log = LogText();
    EXPECT_NE(log.find("The service owns com.ostrel.TQAM."), std::string::npos) << log;
    EXPECT_NE(log.find("Rollback: stopping the new service."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(m_sandbox.root() + "/run/tqamd.pid"));
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace zavro::test
