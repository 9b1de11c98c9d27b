// The system-bus policy shipped with tqamd (tools/tqamd/com.ostrel.TQAM.conf), on a bus that runs
// the distribution's system-bus configuration: root owns the name, calls everything and gets its
// events; another user may see that the service lives but not read or change its configuration.

#include <gmock/gmock.h>
#include <unistd.h>

#include <regex>

#include "ServiceFixture.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;

// The system bus's own configuration, listening in the test's folder and with our policy as
// the only addition.
std::string SystemBusConfiguration() {
    std::string text = ReadFile("/usr/share/dbus-1/system.conf");
    text =
        std::regex_replace(text, std::regex("<listen>[^<]*</listen>"), "<listen>unix:dir=@SOCKET@</listen>");
    for (const char* drop :
         {"<user>[^<]*</user>", "<fork/>", "<pidfile>[^<]*</pidfile>", "<servicehelper>[^<]*</servicehelper>",
          "<includedir>[^<]*</includedir>", "<include ignore_missing=\"yes\">[^<]*</include>"})
        text = std::regex_replace(text, std::regex(drop), "");
    const std::string policy =
        "<include>" + SourceDir() + "/tools/tqamd/com.ostrel.TQAM.conf</include>\n</busconfig>";
    return std::regex_replace(text, std::regex("</busconfig>"), policy);
}

ProgramOutput TqamAs(const char* user, const std::string& command) {
    std::vector<std::string> argv = {BuildProgram("tqam"), command};
    if (user) argv.insert(argv.begin(), {FindProgram("runuser"), "-u", user, "--"});
    return RunProgramSeparately(argv);
}

TEST_F(ServiceTest, TheShippedPolicyLetsRootServeAndOthersOnlyLook) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the name and to run a second user";
    if (!FileExists("/usr/share/dbus-1/system.conf") || FindProgram("runuser").empty())
        GTEST_SKIP() << "needs the system bus configuration and runuser";
    m_bus.Stop();
    std::string error;
    ASSERT_TRUE(
        m_bus.StartWithConfiguration(m_sandbox.scratch() + "/system-bus", SystemBusConfiguration(), error))
        << error;
    m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
    // The other user reaches the socket only when the folders of the sandbox above it are open to
    // it (the ones above the sandbox are left as they are).
    const std::string top = m_sandbox.scratch().substr(0, m_sandbox.scratch().rfind('/'));
    for (std::string folder = m_sandbox.scratch() + "/system-bus/socket"; folder.size() >= top.size();
         folder = folder.substr(0, folder.rfind('/')))
        ::chmod(folder.c_str(), 0755);
    StartService();

    ProgramOutput scan = TqamAs(nullptr, "scan");
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_THAT(scan.out, HasSubstr("scan state 107 (final)")) << "events reach root's sink";
    EXPECT_EQ(TqamAs(nullptr, "enable-ap").exitCode, 0);

    ProgramOutput status = TqamAs("nobody", "status");
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_THAT(status.out, HasSubstr("connection: alive"));
    for (const char* refused : {"get-config", "enable-ap", "reset-firewall"}) {
        std::vector<std::string> argv = {FindProgram("runuser"), "-u",   "nobody", "--",
                                         BuildProgram("tqam"),   refused};
        if (std::string(refused) == "get-config") argv.push_back("scan");
        ProgramOutput run = RunProgramSeparately(argv);
        EXPECT_EQ(run.exitCode, 1) << refused;
        EXPECT_THAT(run.err, HasSubstr("0x80070005")) << refused;
    }
}

}  // namespace
}  // namespace zavro::test
