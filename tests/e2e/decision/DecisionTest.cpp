// The real zavro-setup in a sandbox set up with the operator tools and, where a test starts it, the
// reference product service on a private bus: the install decision's records, the interfering
// programs, the update reminder and the elevated relaunch.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/Utf.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/LogFileText.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"
#include "support/TqamdProcess.h"

namespace {

using namespace zavro::test;

// Products registered under this upgrade code are what the decision's "Based on MSI" step finds;
// the tests that register one expect it to be read as product code 411.
constexpr const char* kBasicUpgradeCode = "{FA0F7527-B8F1-4541-A077-22F7B7829518}";

// Each test gets a new sandbox and private bus from SetUp; the product service runs only after
// StartService, and TearDown takes all three down.
class DecisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<TestSandbox>();
        // Clearing the display variables leaves only the offscreen platform set below, and
        // clearing ZAVRO_ELEVATE keeps any outer relaunch command out; the tests that need one set
        // it themselves.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ZAVRO_ELEVATE"}) {
            m_sandbox->SetEnv(name, std::nullopt);
        }
        // The wizard's windows offscreen: without any display the program would not start its wizard.
        m_sandbox->SetEnv("QT_QPA_PLATFORM", "offscreen");
        m_sandbox->SetEnv("LANG", "en_US.UTF-8");
        m_sandbox->SetEnv("ZAVRO_EUID", "0");  // elevated unless a test says otherwise
        // The machine's bus, with the product service not running unless a test starts it.
        std::string error;
        // The bus lives in the sandbox's scratch folder; a failed ASSERT here ends SetUp, and
        // gtest then skips the test body.
        ASSERT_TRUE(m_bus.Start(m_sandbox->scratch() + "/bus", error)) << error;
        m_sandbox->SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
        // No fault injection for a service a test may start; a test that wants faults has to set
        // these again.
        m_sandbox->SetEnv("TQAMD_FAULTS", std::nullopt);
        m_sandbox->SetEnv("TQAMD_FAULTS_FILE", std::nullopt);
    }
    // Teardown runs in reverse of setup: the service goes before the bus it is connected to, and
    // the bus before the sandbox that holds its folder.
    void TearDown() override {
        m_service.reset();
        m_bus.Stop();
        m_sandbox.reset();
    }

    // Starts the product service with the software-update configuration it keeps stored (as it
    // stores its documents: UTF-16LE).
    void StartService(const std::string& softwareUpdateConfig) {
        // create_directories makes the whole path and does nothing when it exists, so the vendor
        // test's loop can call StartService once per case and overwrite the stored file each time.
        const std::string folder = m_sandbox->root() + "/var/lib/Ostrel Software/AntiMalware";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFile(
            folder + "/SoftwareUpdateConfig.xml",
            zavro::platform::Utf16LeBytesWithBom(zavro::platform::Utf8ToUtf16(softwareUpdateConfig))));
        // The service's output goes to a scratch file; a failed ASSERT in this void helper only
        // returns from the helper, and the calling test goes on.
        m_service = std::make_unique<TqamdProcess>(m_sandbox->scratch() + "/tqamd.out");
        std::string error;
        ASSERT_TRUE(m_service->Start(error)) << error;
    }

    // Runs an operator tool from the build with the given arguments and fails the test when it
    // exits with anything but 0; as in StartService, a failed ASSERT returns only from this
    // helper.
    void Tool(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv{BuildProgram(name)};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramOutput run = RunProgramSeparately(argv);
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
    }

    // Runs zavro-setup until it ends by itself or its wizard is up (the welcome page opens the log
    // a second time); the wizard is then closed from outside, which counts as a normal end here.
    int Setup(const std::vector<std::string>& args) {
        std::vector<std::string> argv{BuildProgram("zavro-setup")};
        argv.insert(argv.end(), args.begin(), args.end());
        // The log collects records across all runs of one test, so the count taken before the
        // start lets WizardShows look only at this run's records.
        const size_t earlierRecords = Records().size();
        ChildProcess setup;
        // -1 when the program could not be started; every caller asserts an exit code, so this
        // shows up as a failed comparison.
        if (!setup.Start(argv, m_sandbox->scratch() + "/setup.out")) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 50 ms for at most 60 seconds; once the wizard shows, the program is stopped
        // and the run counts as 0, otherwise the program's own exit code is returned.
        while (setup.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            if (WizardShows(earlierRecords)) {
                setup.Stop();
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return setup.Wait();
    }

    // Looks at the records this run wrote, after the first earlierRecords of the log.
    bool WizardShows(size_t earlierRecords) const {
        // Example: with earlierRecords 10, a decision record at index 12 and a "Logging dir"
        // record at 15 give true; a "Logging dir" record before the decision, such as the run's
        // own first opening of the log, does not count because the second search starts at the
        // decision. rfind with position 0 is a prefix test.
        const std::vector<std::string> records = Records();
        if (records.size() <= earlierRecords) return false;
        const auto decided =
            std::find_if(records.begin() + earlierRecords, records.end(), [](const std::string& record) {
                return record.rfind("CInstallZAVROApp::_DetermineUpdate:", 0) == 0;
            });
        return std::any_of(decided, records.end(), [](const std::string& record) {
            return record.rfind("CClientLoggerInit::CClientLoggerInit: Logging dir", 0) == 0;
        });
    }

    // The messages of the log's records, with their context: "Context: Message".
    std::vector<std::string> Records() const {
        // Reads the log anew on every call, so each call sees the file as it is then; lines with
        // fewer than eight fields are skipped. Example: fields
        // "CInstallZAVROApp::_DetermineUpdate:" and "Entering" give
        // "CInstallZAVROApp::_DetermineUpdate: Entering".
        std::vector<std::string> records;
        for (const std::string& line : LogLines(ReadLogText(SandboxLogFile(m_sandbox->root())))) {
            const std::vector<std::string> fields = LogFields(line);
            if (fields.size() >= 8) records.push_back(fields[6] + " " + fields[7]);
        }
        return records;
    }

    // Records between the expected ones are allowed. Each search starts at the previous match
    // rather than after it, so two equal expected entries can both match one record.
    void ExpectInOrder(const std::vector<std::string>& expected) const {
        const std::vector<std::string> records = Records();
        auto at = records.begin();
        for (const std::string& record : expected) {
            at = std::find(at, records.end(), record);
            ASSERT_NE(at, records.end()) << "missing in order: " << record << "\n"
                                         << ::testing::PrintToString(records);
        }
    }

    // Compares whole records, so a record that only contains the text does not count.
    bool HasRecord(const std::string& record) const {
        const std::vector<std::string> records = Records();
        return std::find(records.begin(), records.end(), record) != records.end();
    }

    std::unique_ptr<TestSandbox> m_sandbox;
    PrivateBus m_bus;
    // Null until StartService runs; the vendor test resets it after each case.
    std::unique_ptr<TqamdProcess> m_service;
};

// The attributes are spliced after Language and before the closing "/>", so they need no leading
// or trailing blank; the version, interval and base address are the same for every test.
std::string SoftwareUpdateConfig(const std::string& quorlAttributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           "<SoftwareUpdateConfig SchemaVersion=\"4.0.0\" UpdateInterval=\"12\" Enabled=\"true\">\n"
           "  <QUORLConfig BaseURL=\"http://127.0.0.1:8080/QUORL/quorl.aspx\" PackageType=\"Software\" "
           "Language=\"en\" " +
           quorlAttributes + "/>\n</SoftwareUpdateConfig>\n";
}

TEST_F(DecisionTest, BasicEditionInstalledAndAnInterferingProgram) {
    Tool("zavro-msi",
         {"register", "--product-code", "{6E1D3A52-0B7C-4F4B-9D0A-7C2A5E3B1F11}", "--upgrade-code",
          kBasicUpgradeCode, "--property", "ProductName=ZAVRO Halvex 2012", "--property",
          "VersionString=5.0.3.12", "--property", "InstallLocation=/opt/Ostrel Software/ZAVRO"});
    // An Uninstall entry whose display name is an interfering product; the expected record names
    // it by display name and by key name.
    Tool("zavro-reg", {"add", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norton360",
                       "/v", "DisplayName", "/d", "Norton 360", "/f"});
    // No service runs here, so the Service/Registry step logs that there is no connection and ends
    // with the same codes as the MSI step.
    ASSERT_EQ(Setup({}), 0);
    const std::string decide = "CInstallZAVROApp::_DetermineUpdate:";
    ExpectInOrder({
        decide + " Entering",
        decide + " Based on MSI: m_nInstalledProductCode: 411.  m_nNewProductCode: 411.",
        decide + " Based on MSI: m_bDowngrade = 0.",
        decide + " Based on MSI: m_bUpgrade = 0.",
        "CVInstallHelper::FindInterferingPrograms: Interfering program installed: \"Norton 360\" "
        "(Norton360).",
        "ClientUtils::GetSoftwareUpdateProperties: There is no connection to the TQAM service.",
        decide + " Based on Service/Registry: m_nInstalledProductCode: 411.  m_nNewProductCode: 411.",
        decide + " Based on Service/Registry: m_bDowngrade = 0.",
        decide + " Based on Service/Registry: m_bUpgrade = 0.",
    });
}

// Nothing on Debian fills the Uninstall list: the products installed as Debian packages are named on
// the requirements page all the same (the wizard started there), and a package removed with its
// configuration kept is not.
TEST_F(DecisionTest, InterferingDebianPackagesAreNamedOnTheRequirementsPage) {
    // The sandbox's package database is the fixture's copy, so which Debian packages count as
    // installed is fixed by the test data.
    std::filesystem::create_directories(m_sandbox->root() + "/var/lib/dpkg");
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/dpkg/status",
                               m_sandbox->root() + "/var/lib/dpkg/status");
    const std::string named =
        "CPageRequirements::OnSetActive: Named the interfering programs: \"ClamAV on-access scanner\".";
    const std::string showing = "TStackedDialog::Activate: Showing page 115";
    ChildProcess setup;
    // /PAGE 8 starts the wizard on the page given; the loop waits for the page-shown record, the
    // end of the process or 60 seconds, whichever comes first, and stops the program either way,
    // leaving a missing record to ExpectInOrder.
    ASSERT_TRUE(
        setup.Start({BuildProgram("zavro-setup"), "/PAGE", "8"}, m_sandbox->scratch() + "/setup.out"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!HasRecord(showing) && setup.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    setup.Stop();
    ExpectInOrder({
        "CVInstallHelper::FindInterferingPrograms: Interfering program installed: \"ClamAV on-access "
        "scanner\" (Debian package clamav-daemon).",
        named,
        showing,
    });
    // No record of the run may mention these names at all, whatever its context.
    for (const std::string& record : Records()) {
        EXPECT_EQ(record.find("ESET"), std::string::npos) << record;
        EXPECT_EQ(record.find("Defender"), std::string::npos) << record;
    }
}

TEST_F(DecisionTest, SiblingNamedInTheRegistryInCapitals) {
    // Only a registry value, no installer database entry: the MSI step sees code 0, while the
    // Service/Registry step takes the installed product from the value written in capitals and
    // sees 410, lower than 411, hence an upgrade.
    Tool("zavro-reg", {"add", "HKLM\\Software\\VODUZad", "/v", "Product", "/d", "FENNICK", "/f"});
    ASSERT_EQ(Setup({}), 0);
    const std::string decide = "CInstallZAVROApp::_DetermineUpdate:";
    ExpectInOrder({
        decide + " Based on MSI: m_nInstalledProductCode: 0.  m_nNewProductCode: 411.",
        decide + " Based on Service/Registry: m_nInstalledProductCode: 410.  m_nNewProductCode: 411.",
        decide + " Based on Service/Registry: m_bDowngrade = 0.",
        decide + " Based on Service/Registry: m_bUpgrade = 1.",
    });
}

TEST_F(DecisionTest, NotElevatedStartsTheElevatedCopyWithTheInstalledVersion) {
    Tool("zavro-msi", {"register", "--product-code", "{6E1D3A52-0B7C-4F4B-9D0A-7C2A5E3B1F11}",
                       "--upgrade-code", kBasicUpgradeCode, "--property", "VersionString=5.0.3.12"});
    // A user id other than 0 counts as not elevated, so the program hands over to the
    // ZAVRO_ELEVATE command.
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    const std::string record = m_sandbox->scratch() + "/elevate";
    // The command writes each argument it gets on its own line into the record file, so the
    // expected text is the relaunch's argument list: the program, /PAGE 0, the given options with
    // /proxyserver upper-cased and a port and auth type added, then the vendor and the installed
    // version.
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
    ASSERT_EQ(Setup({"/proxyserver", "proxy.lan", "/NL"}), 0);
    EXPECT_EQ(ReadFile(record),
              BuildProgram("zavro-setup") +
                  "\n/PAGE\n0\n/NL\n/PROXYSERVER\nproxy.lan\n/PROXYPORT\n8080\n/PROXYAUTHTYPE\nBASIC\n"
                  "/SVEN\nCaldorn\n/SVER\n5.0.3.12\n");

    // Exit 126 from the command is logged as error 1223; only the low eight bits of an exit code
    // reach the test, so 1602 arrives as 1602 % 256 = 66.
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    ASSERT_EQ(Setup({}), 1602 % 256);  // cancelled by the user
    EXPECT_TRUE(
        HasRecord("CInstallZAVROApp::RelaunchWithElevation: ShellExecuteEx failed while attempting to run as "
                  "an Administrator.  The Installer may need to be run as administrator manually. [Error "
                  "1223, The operation was canceled by the user.]."));

    // Update mode and the finish page run without elevation.
    ::unlink(record.c_str());
    // The printing command is back and its record file was removed, so the file's absence
    // afterwards shows that neither /U nor /Finish relaunched.
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
    ASSERT_EQ(Setup({"/U"}), 0);
    ASSERT_EQ(Setup({"/Finish"}), 0);
    EXPECT_FALSE(FileExists(record));
}

TEST_F(DecisionTest, UpdateModeSnoozesAndNormalStartsForgetTheReminder) {
    const std::string key = "HKCU\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO";
    const std::string snoozing =
        "CInstallZAVROApp::InitInstance: Invoked as update, but still snoozing.  Exiting.";
    // With RemindTime set to this value under the user's key, an /U run logs the snoozing record
    // and exits.
    Tool("zavro-reg", {"add", key, "/v", "RemindTime", "/t", "REG_QWORD", "/d", "4000000000", "/f"});
    ASSERT_EQ(Setup({"/U"}), 0);
    EXPECT_TRUE(HasRecord(snoozing));

    ASSERT_EQ(Setup({}), 0);  // a normal start deletes the reminder
    // The registry tool is expected to exit 1 here, which is how the test sees that the normal
    // start deleted the value.
    const ProgramOutput query =
        RunProgramSeparately({BuildProgram("zavro-reg"), "query", key, "/v", "RemindTime"});
    EXPECT_EQ(query.exitCode, 1) << query.out;

    ::unlink(SandboxLogFile(m_sandbox->root()).c_str());
    // The log was removed just before, so the missing snoozing record belongs to this /U run
    // alone; with the reminder gone, it no longer snoozes.
    ASSERT_EQ(Setup({"/U"}), 0);
    EXPECT_FALSE(HasRecord(snoozing));
}

// The running service names the installed product; it outranks the installer database and its
// vendor replaces the build's (and the one of /SVEN), up to the elevated copy's options.
TEST_F(DecisionTest, TheRunningServiceNamesTheInstalledProductAndItsVendor) {
    Tool("zavro-msi", {"register", "--product-code", "{6E1D3A52-0B7C-4F4B-9D0A-7C2A5E3B1F11}",
                       "--upgrade-code", kBasicUpgradeCode, "--property", "VersionString=5.0.3.12"});
    const std::string decide = "CInstallZAVROApp::_DetermineUpdate:";
    // Each case gives the QUORL attributes the service stores, extra setup arguments, the decision
    // records expected after the MSI one, and the vendor the relaunch must carry after /SVEN.
    const struct {
        const char* quorl;
        std::vector<std::string> args;
        std::vector<std::string> records;
        const char* vendorForwarded;
    } cases[] = {
        {"ProductID=\"405\" Vendor=\"Caldorn\"",
         {},
         {decide + " Replacing QUORL Vendor \"Caldorn\" with \"Caldorn\"",
          decide + " Based on Service/Registry: m_nInstalledProductCode: 405.  m_nNewProductCode: 411.",
          decide + " Based on Service/Registry: m_bDowngrade = 1.",
          decide + " Based on Service/Registry: m_bUpgrade = 0."},
         "Caldorn"},
        {"ProductID=\"411\" Vendor=\"Brightwater\"",
         {"/SVEN", "Reseller"},
         {decide + " Replacing QUORL Vendor \"Reseller\" with \"Brightwater\"",
          decide + " Based on Service/Registry: m_nInstalledProductCode: 411.  m_nNewProductCode: 411.",
          decide + " Based on Service/Registry: m_bDowngrade = 0.",
          decide + " Based on Service/Registry: m_bUpgrade = 0."},
         "Brightwater"},
    };
    // Each case starts its own service with its own stored configuration and resets it at the end,
    // before the next case starts another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quorl);
        StartService(SoftwareUpdateConfig(c.quorl));
        // Not elevated, so the decision's vendor and version reach the elevated copy's options.
        m_sandbox->SetEnv("ZAVRO_EUID", "1000");
        const std::string record = m_sandbox->scratch() + "/elevate";
        m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
        ::unlink(SandboxLogFile(m_sandbox->root()).c_str());
        // The log was removed just before, so ExpectInOrder sees only this case's records.
        ASSERT_EQ(Setup(c.args), 0);
        std::vector<std::string> expected{
            decide + " Based on MSI: m_nInstalledProductCode: 411.  m_nNewProductCode: 411."};
        expected.insert(expected.end(), c.records.begin(), c.records.end());
        ExpectInOrder(expected);
        EXPECT_NE(ReadFile(record).find(std::string("\n/SVEN\n") + c.vendorForwarded + "\n/SVER\n5.0.3.12\n"),
                  std::string::npos)
            << ReadFile(record);
        m_service.reset();
    }
}

}  // namespace
