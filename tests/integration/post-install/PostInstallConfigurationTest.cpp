// The first configuration of a fresh product through tqamd: the documents the service stores
// after each step, and what a step does when the service refuses it.

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ServiceFixture.h"
#include "install/PostInstallConfiguration.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

// The product number used by every test that expects the firewall step to succeed.
// FirewallIsLeftAloneOnAProductWithoutOne passes 411 instead and expects that step to fail.
constexpr int32_t kProductWithFirewall = 405;
// The error each SetFaults rule below gives to a named service call, in place of that call's work.
constexpr const char* kInvalidArgument = "0x80070057";

// The tests use ServiceTest's setup unchanged.
class PostInstallTest : public ServiceTest {};

// Runs every enabling step against a started service, then reads back what the service stored. The
// four configuration files must exist, and the scan, service and e-mail documents must hold the
// values the steps chose. The connection object lives for the whole test, across every step and
// every ClientUtils call.
TEST_F(PostInstallTest, FreshProductIsConfiguredAndTheServiceStoresIt) {
    StartService();
    CServerConnectionInstance connection;
    CPostInstallConfiguration steps(kProductWithFirewall);

    EXPECT_TRUE(steps.EnableActiveProtection());
    EXPECT_TRUE(steps.EnableAutoDisposition());
    EXPECT_TRUE(steps.EnableScheduledScans());
    EXPECT_TRUE(steps.EnableEmailAV());
    EXPECT_TRUE(steps.EnableFirewallSimpleMode());
    EXPECT_TRUE(steps.EnableRavenring(true));
    // Each file is checked on its own, and the streamed name shows which one is missing.
    for (const char* file : {"APConfig.xml", "ScanConfig.xml", "EMailAVConfig.xml", "FirewallConfig.xml"})
        EXPECT_TRUE(FileExists(ConfigFile(file))) << file;

    TqXmlScanConfig::CScanConfig scan;
    // ASSERT rather than EXPECT, because every check after it reads the document this call fills.
    ASSERT_TRUE(ClientUtils::GetScanProperties(scan));
    EXPECT_FALSE(scan.ShowUserScanResultsScheduled());
    EXPECT_FALSE(scan.DefaultConfig());
    // Exactly one schedule is expected, and this size check guards the item(0) access below.
    ASSERT_EQ(scan.ScanSchedules().ScanSchedule().size(), 1u);
    const auto& schedule = scan.ScanSchedules().ScanSchedule().item(0);
    EXPECT_EQ(schedule.ScanScheduleName(), "Default Quick Scan");
    EXPECT_EQ(schedule.StartTime(), "23:00");
    EXPECT_TRUE(schedule.EnableSun());
    EXPECT_FALSE(schedule.EnableMon());
    EXPECT_TRUE(schedule.Enabled());

    TqXmlServiceConfig::CServiceConfig service;
    ASSERT_TRUE(ClientUtils::GetServiceProperties(service));
    EXPECT_TRUE(service.EmailAV());
    EXPECT_TRUE(service.OptInToRavenring());
    EXPECT_TRUE(service.OptInToRavenringUploadFiles());

    TqXmlEmailAVConfig::CEmailConfig email;
    ASSERT_TRUE(ClientUtils::GetEmailAvProperties(email));
    EXPECT_TRUE(email.Enabled());
    EXPECT_TRUE(email.OtherClientEnabled());
    EXPECT_FALSE(email.OutlookClientEnabled());

    // The finish page's unticked box turns both opt-in values off again.
    EXPECT_TRUE(steps.EnableRavenring(false));
    ASSERT_TRUE(ClientUtils::GetServiceProperties(service));
    EXPECT_FALSE(service.OptInToRavenring());
    EXPECT_FALSE(service.OptInToRavenringUploadFiles());
    // EnableRavenring ran twice, yet each record is counted exactly once. The disabled record
    // comes only from the false call.
    EXPECT_EQ(CountMessage("Ravenring successfully disabled"), 1);
    EXPECT_EQ(CountMessage("Active protection enabled"), 1);
}

// The product's incompatibility library, installed with its data file, decides.
TEST_F(PostInstallTest, ActiveProtectionStaysOffBesideAnIncompatibleProgram) {
    // Puts the incompatibility library in the sandbox install folder's Definitions folder. It also
    // creates the folder that the first case's data file names, so that program is present.
    const std::string install = m_sandbox.root() + "/opt/ZAVRO";
    std::filesystem::create_directories(install + "/Definitions");
    std::filesystem::copy_file(BuildDir() + "/lib/libIncompatiblePrograms.so",
                               install + "/Definitions/libIncompatiblePrograms.so");
    std::filesystem::create_directories(m_sandbox.root() + "/opt/sophos-av");
    StartService();
    CServerConnectionInstance connection;
    const std::string previous = std::filesystem::current_path();
    // The steps run with the install folder as the current folder. The previous folder is restored
    // after the loop.
    std::filesystem::current_path(install);
    struct Case {
        const char* dataFile;
        bool enabled;
        const char* record;
    };
    // The refused case runs first: its FileExists check expects no APConfig.xml, and the second
    // case then writes that file. The first entry names the folder created above, while the second
    // names a path that does not exist.
    const Case cases[] = {
        {"[Sophos Anti-Virus]\npath = /opt/sophos-av\n", false,
         "Incompatible programs were found; not enabling active protection"},
        {"[Absent]\npath = /nowhere\n", true, "Active protection enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Each case rewrites the data file and builds a fresh CPostInstallConfiguration, so its
        // outcome depends only on its own data file.
        ASSERT_TRUE(WriteFile(install + "/Definitions/incompats.dat", c.dataFile));
        CPostInstallConfiguration steps(kProductWithFirewall);
        EXPECT_EQ(steps.EnableActiveProtection(), c.enabled);
        EXPECT_EQ(CountMessage(c.record), 1);
        EXPECT_EQ(FileExists(ConfigFile("APConfig.xml")), c.enabled)
            << "the service was asked only when allowed";
    }
    std::filesystem::current_path(previous);
}

// A process of an interfering product's name keeps active protection off only when the system runs
// the product's own program: an ordinary user's process of the name is ignored, with a record.
TEST_F(PostInstallTest, OnlyTheSystemsProcessOfTheProductKeepsActiveProtectionOff) {
    // When no second account is available, why carries the reason and the test stops with it.
    std::string why;
    const auto account = SecondAccount(&why);
    ASSERT_TRUE(account) << why;
    const std::string install = InstallFolder();
    std::filesystem::create_directories(install + "/Definitions");
    std::filesystem::copy_file(BuildDir() + "/lib/libIncompatiblePrograms.so",
                               install + "/Definitions/libIncompatiblePrograms.so");
    // A program both accounts can start, which the sandbox's dpkg names under the product's package.
    const std::string name = "zfscan" + std::to_string(::getpid());
    // The folder and the copied program are 0755, so the second account can reach the folder and
    // run the program.
    TempFolder programs("zavro-postinstall", "/tmp");
    ::chmod(programs.path().c_str(), 0755);
    const std::string program = programs.Child(name);
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    std::filesystem::create_directories(m_sandbox.root() + "/var/lib/dpkg/info");
    // The dpkg list places the copied program in package fake-scanner. incompats.dat names both
    // that package and the process name, so each running copy is a candidate match.
    ASSERT_TRUE(
        WriteFile(m_sandbox.root() + "/var/lib/dpkg/info/fake-scanner.list", "/.\n" + program + "\n"));
    ASSERT_TRUE(WriteFile(install + "/Definitions/incompats.dat",
                          "[Fake Scanner]\npackage = fake-scanner\nprocess = " + name + "\n"));
    StartService();
    CServerConnectionInstance connection;
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(install);
    struct Case {
        const char* who;
        bool asSecondAccount;
        bool enabled;
    };
    // Root's first: once enabled, active protection's document stays.
    const Case cases[] = {{"root", false, false}, {"an ordinary user", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ChildProcess process;
        const std::vector<std::string> argv = {program, "60"};
        // CommandAs makes argv run as the second account. The process's output goes to scanner.out
        // in scratch.
        ASSERT_TRUE(process.Start(c.asSecondAccount ? CommandAs(*account, argv) : argv,
                                  m_sandbox.scratch() + "/scanner.out"));
        // The step only looks after the program is seen running, so it cannot miss the process.
        ASSERT_TRUE(process.WaitUntilItRuns(program));
        CPostInstallConfiguration steps(kProductWithFirewall);
        EXPECT_EQ(steps.EnableActiveProtection(), c.enabled);
        EXPECT_EQ(FileExists(ConfigFile("APConfig.xml")), c.enabled);
        // For example, "process 4242 of uid 0" in root's case. Both expected records quote the pid
        // and the uid.
        const std::string ids = "process " + std::to_string(process.pid()) + " of uid " +
                                std::to_string(c.asSecondAccount ? account->uid : 0);
        if (c.enabled) {
            EXPECT_EQ(CountMessage("Ignored process " + name + " for Fake Scanner: " + ids +
                                   " is an ordinary user's process, not one the system runs."),
                      1);
            EXPECT_EQ(CountMessage("Active protection enabled"), 1);
        } else {
            EXPECT_EQ(CountMessage("Found Fake Scanner: process " + name + " is running (" + ids + ", " +
                                   program + " of package fake-scanner)."),
                      1);
            EXPECT_EQ(CountMessage("Incompatible programs were found; not enabling active protection"), 1);
        }
        // Stopped before the next case, so only one copy is running when the next step looks.
        process.Stop();
    }
    std::filesystem::current_path(previous);
}

// With product 411 the firewall step returns false, no FirewallConfig.xml is written, and the
// failure to get the settings is recorded once.
TEST_F(PostInstallTest, FirewallIsLeftAloneOnAProductWithoutOne) {
    StartService();
    CServerConnectionInstance connection;
    CPostInstallConfiguration steps(411);
    EXPECT_FALSE(steps.EnableFirewallSimpleMode());
    EXPECT_FALSE(FileExists(ConfigFile("FirewallConfig.xml")));
    EXPECT_EQ(
        CountMessage("Unable to get the firewall config settings to set the various simple mode settings. "
                     "The default settings for the firewall may not be set correctly."),
        1);
}

// One steps object serves every case. Each SetFaults rule makes the named service method answer
// kInvalidArgument, the step that depends on it returns false, and its record appears once.
TEST_F(PostInstallTest, RefusedDocumentsFailTheirStepWithItsRecord) {
    StartService();
    CServerConnectionInstance connection;
    CPostInstallConfiguration steps(kProductWithFirewall);

    SetFaults(std::string("fail:ScanControl.SetConfig=") + kInvalidArgument);
    EXPECT_FALSE(steps.EnableScheduledScans());
    EXPECT_EQ(CountMessage("Failed to set scan config; Default Scan not Scheduled"), 1);
    EXPECT_TRUE(steps.EnableAutoDisposition()) << "a refused write still counts as done";
    // No ScanConfig.xml exists, so the auto-disposition write was refused even though that step
    // reported success.
    EXPECT_FALSE(FileExists(ConfigFile("ScanConfig.xml")));

    SetFaults(std::string("fail:Service.SetConfig=") + kInvalidArgument);
    EXPECT_FALSE(steps.EnableRavenring(true));
    EXPECT_EQ(CountMessage("Failed to set service config; ravenring will not be enabled"), 1);

    // Without the e-mail document the service's switch is still stored, and the step fails.
    SetFaults(std::string("fail:EmailAV.GetConfig=") + kInvalidArgument);
    EXPECT_FALSE(steps.EnableEmailAV());
    EXPECT_EQ(CountMessage("Failed to get the EmailAV properties"), 1);
    EXPECT_FALSE(FileExists(ConfigFile("EMailAVConfig.xml")));
    // With an empty rule, the read below reaches the service.
    SetFaults("");
    TqXmlServiceConfig::CServiceConfig service;
    ASSERT_TRUE(ClientUtils::GetServiceProperties(service));
    // HasEmailAV shows the switch was stored, not merely defaulted. OptInToRavenring stays false
    // because EnableRavenring(true) failed above.
    EXPECT_TRUE(service.HasEmailAV() && service.EmailAV());
    EXPECT_FALSE(service.OptInToRavenring());

    // A scan the service refuses to start sends no events: the step says so instead of leaving
    // its caller waiting for them.
    SetFaults(std::string("fail:ScanControl.Scan=") + kInvalidArgument);
    // No callback is passed, and the step still returns false at once.
    EXPECT_FALSE(steps.ScanRunningProcesses(nullptr));
}

// For each earlier value of ShowUserScanResultsManual, the document hides manual results while the
// process scan runs. OnScanComplete then restores the earlier value and keeps every other change.
TEST_F(PostInstallTest, RunningProcessScanHidesManualResultsUntilItEnds) {
    StartService();
    CServerConnectionInstance connection;
    struct Case {
        bool shownBefore;
    };
    // The cases run true then false, and the second run checks that the custom setting is reused.
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.shownBefore);
        TqXmlScanConfig::CScanConfig stored;
        ASSERT_TRUE(ClientUtils::GetScanProperties(stored));
        stored.SetShowUserScanResultsManual(c.shownBefore);
        ASSERT_TRUE(ClientUtils::SetScanProperties(stored));

        CPostInstallConfiguration steps(kProductWithFirewall);
        int advised = 0;
        // The service runs one scan at a time: the previous case's scan may still be busy, and
        // a scan that did not start is reported as such.
        bool started = steps.ScanRunningProcesses([&] { ++advised; });
        // Up to 100 retries 100 ms apart, about ten seconds, while the previous case's scan
        // finishes.
        for (int attempt = 0; !started && attempt < 100; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = steps.ScanRunningProcesses([&] { ++advised; });
        }
        ASSERT_TRUE(started);
        // advised counts the callback's calls, and a started scan must have made at least one.
        EXPECT_GE(advised, 1);
        TqXmlScanConfig::CScanConfig during;
        ASSERT_TRUE(ClientUtils::GetScanProperties(during));
        EXPECT_FALSE(during.ShowUserScanResultsManual());
        size_t customSettings = 0;
        for (const auto& setting : during.ScanSettings().ScanSetting().items()) {
            // Only settings with ScanType 2 are counted. The one found must scan processes and not
            // files.
            if (setting->ScanType() != 2) continue;
            ++customSettings;
            EXPECT_TRUE(setting->TQCS_OPT_SCAN_PROCESSES());
            EXPECT_FALSE(setting->TQCS_OPT_SCAN_FILES());
        }
        EXPECT_EQ(customSettings, 1u) << "run twice, the same setting is reused";
        // What changes in the document while the scan runs stays when the flag is put back.
        during.SetScanDetailCBIntervalMS(777);
        ASSERT_TRUE(ClientUtils::SetScanProperties(during));

        // The test calls OnScanComplete itself, so the restore is checked straight away.
        steps.OnScanComplete();
        TqXmlScanConfig::CScanConfig after;
        ASSERT_TRUE(ClientUtils::GetScanProperties(after));
        EXPECT_EQ(after.ShowUserScanResultsManual(), c.shownBefore);
        EXPECT_EQ(after.ScanDetailCBIntervalMS(), 777);
        // Completing the scan leaves the number of scan settings as it was during the scan.
        EXPECT_EQ(after.ScanSettings().ScanSetting().size(), during.ScanSettings().ScanSetting().size());
    }
}

}  // namespace
}  // namespace zavro::test
