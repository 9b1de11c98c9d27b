// tqam from the shell: every command against tqamd, its exit statuses, and status answering
// when the service is absent, stopped or frozen.

#include <gmock/gmock.h>

#include "ServiceFixture.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ServiceTest, TqamRefusesBadUsageAndDocumentsItself) {
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"get-config", "firewall"},
                                               {"get-config"},
                                               {"set-config", "scan"},
                                               {"scan", "--timeout", "soon"}}) {
        ProgramOutput run = Tqam(bad);
        // Every list is wrong in exactly one way: no command, an unknown command, an unknown
        // config name, a missing config name, set-config without a file, or a timeout that is not
        // a number. Each must exit with status 2 and print the usage text on standard error.
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(bad);
        EXPECT_THAT(run.err, HasSubstr("Usage: tqam status")) << ::testing::PrintToString(bad);
    }
    // Unlike bad usage, --help exits 0 and writes its text, including the exit status section, to
    // standard output.
    ProgramOutput help = Tqam({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("EXIT STATUS"));
}

TEST_F(ServiceTest, TqamPerformsEveryOperation) {
    // The version is set to 41 before the service starts, so def-version reports 41 until
    // apply-defs raises it to 42.
    m_sandbox.SetEnv(kEngineVersion, "41");
    StartService();
    const std::string scan = m_sandbox.scratch() + "/scan.xml";
    // The RemovalText marker is what get-config scan must echo back, which shows that the stored
    // config round-trips.
    WriteFile(scan, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ScanConfig RemovalText=\"gone for good\"/>");
    const std::string package = m_sandbox.scratch() + "/defs.pkg";
    WriteFile(package, "package");

    struct Case {
        std::vector<std::string> arguments;
        const char* output;
    } cases[] = {
        {{"status"}, "connection: alive"},
        {{"set-config", "scan", scan}, "scan config stored"},
        {{"get-config", "scan"}, "RemovalText=\"gone for good\""},
        {{"get-config", "service"}, "<ServiceConfig"},
        {{"get-config", "software-update"}, "<SoftwareUpdateConfig"},
        {{"get-config", "email"}, "<EmailConfig"},
        {{"enable-ap"}, "active protection enabled"},
        {{"reset-firewall"}, "simple mode"},
        {{"install-folder"}, "/opt/ZAVRO"},
        {{"def-version"}, "41"},
        {{"defs-fresh"}, "stale"},
        {{"apply-defs", package}, "definitions applied"},
        {{"def-version"}, "42"},
        {{"defs-fresh"}, "fresh"},
        {{"scan"}, "scan state 107 (final)"},
    };
    // The cases run in array order against one service, so later expectations depend on earlier
    // ones. For example, get-config scan needs the preceding set-config, and defs-fresh turns from
    // stale to fresh only after apply-defs.
    for (const Case& c : cases) {
        ProgramOutput run = Tqam(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(c.arguments) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.output)) << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(ServiceTest, TqamReportsFailuresOnStandardError) {
    // The service is started with its engine scripted to fail EmailAV.GetConfig with 0x80004005,
    // and tqam must pass that code through. Failures exit with 1, not the 2 used for bad usage.
    StartService("fail:EmailAV.GetConfig=0x80004005");
    const std::string invalid = m_sandbox.scratch() + "/invalid.xml";
    // The DefaultConfig value makes this file a well-formed XML document that is still not a valid
    // scan config.
    WriteFile(invalid, "<ScanConfig DefaultConfig=\"sometimes\"/>");
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"get-config", "email"}, "0x80004005"},
        {{"set-config", "scan", invalid}, "is not a valid scan config"},
        {{"set-config", "scan", m_sandbox.scratch() + "/missing.xml"}, "cannot read"},
        {{"apply-defs", m_sandbox.scratch() + "/missing.pkg"}, "0x80070002"},
    };
    for (const Case& c : cases) {
        ProgramOutput run = Tqam(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(c.arguments);
        EXPECT_THAT(run.err, HasSubstr(c.reason)) << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(ServiceTest, TqamStatusAnswersWhenTheServiceIsAbsentStoppedOrFrozen) {
    // With no service started yet, status must exit 1 and say the service is not running.
    ProgramOutput absent = Tqam({"status"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_THAT(absent.err, HasSubstr("not running"));

    StartService();
    ASSERT_EQ(Tqam({"status"}).exitCode, 0);
    // Pausing the service freezes it without ending it, so status must report the 0x8001011F
    // time-out rather than "not running".
    m_service->Pause();
    ProgramOutput frozen = Tqam({"status"});
    EXPECT_EQ(frozen.exitCode, 1);
    EXPECT_THAT(frozen.err, HasSubstr("0x8001011F")) << "a time-out, reported as such";
    // The service is resumed before Terminate so that it can end cleanly and exit 0.
    m_service->Resume();

    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
    ProgramOutput stopped = Tqam({"status"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_THAT(stopped.err, HasSubstr("not running"));
}

// A bus address that leads nowhere is the bus's fault, not the service's.
TEST_F(ServiceTest, TqamStatusBlamesABusThatCannotBeReached) {
    const std::string address = "unix:path=" + m_sandbox.scratch() + "/no-bus-here";
    m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", address);
    ProgramOutput run = Tqam({"status"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("the bus at " + address + " (ZAVRO_SERVICE_BUS) cannot be reached"));
    // The error must name the unreachable address and blame the bus, not the service. Standard
    // output still carries a status line that marks the service as unknown.
    EXPECT_THAT(run.err, Not(HasSubstr("service is not running")));
    EXPECT_THAT(run.out, HasSubstr("service: unknown (its bus cannot be reached)"));
}

TEST_F(ServiceTest, TqamScanEndsWhenTheServiceDies) {
    // The service is scripted to exit while a scan runs, and tqam must end with status 1 and say
    // the service went away.
    StartService("exit-during:scan");
    ProgramOutput run = Tqam({"scan"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("went away"));
}

}  // namespace
}  // namespace zavro::test
