// The whole installation, in the wizard and unattended: the build's product package and
// definitions from the reference update service, the real product installer, the product service
// it starts, and what the installer leaves on the machine for each outcome.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "InstallFixture.h"
#include "QuietOutput.h"
#include "SwappingAccount.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"
#include "support/BuildPaths.h"
#include "support/LogFileText.h"
#include "support/RavenringChoice.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// The restart continuation the installer left in the user's RunOnce key, if any.
std::optional<std::string> Continuation() {
    using namespace zavro::platform;
    RegistryKey key;
    std::string value;
    if (RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKeyPath, key) != 0 ||
        key.QueryString(kContinuationName, value) != 0) {
        return std::nullopt;
    }
    return value;
}

class SetupInstallTest : public InstallFixture, public ::testing::WithParamInterface<RunMode> {
protected:
    bool IsWizard() const { return GetParam() == RunMode::Wizard; }

    // The records of this run's log written as errors ("ERR "), as "Context: Message", from the first
    // record that holds since on.
    std::vector<std::string> ErrorRecordsSince(const std::string& since) const {
        std::vector<std::string> errors;
        bool counting = false;
        for (const std::string& line : LogLines(ReadLogText(SandboxLogFile(m_sandbox->root())))) {
            const std::vector<std::string> fields = LogFields(line);
            if (fields.size() < 8) continue;
            counting = counting || fields[7].find(since) != std::string::npos;
            if (counting && fields[0] == "ERR ") errors.push_back(fields[6] + " " + fields[7]);
        }
        return errors;
    }

    // The pages this run showed, in order.
    std::vector<int> PagesShown() const {
        static const std::regex showing("Showing page ([0-9]+)$");
        std::vector<int> pages;
        for (const std::string& record : Records()) {
            std::smatch match;
            if (std::regex_search(record, match, showing)) pages.push_back(std::stoi(match[1]));
        }
        return pages;
    }
};

using SetupUnattendedTest = InstallFixture;

std::string ModeName(const ::testing::TestParamInfo<RunMode>& info) {
    return info.param == RunMode::Wizard ? "Wizard" : "Quiet";
}

TEST_P(SetupInstallTest, NewInstallationConfiguresTheProductAppliesDefinitionsAndScans) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(GetParam());
    if (IsWizard()) {
        ASSERT_EQ(ending.page, kPageFinish) << RecordsText();
        EXPECT_EQ(PagesShown(), (std::vector<int>{104, kPageFinish}));
    } else {
        ASSERT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
        EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
    }
    ExpectProductInstalled("5.1.0");

    // The first configuration, written by the service into its configuration folder.
    EXPECT_NE(ConfigDocument("ScanConfig.xml").find("Default Quick Scan"), std::string::npos)
        << ConfigDocument("ScanConfig.xml");
    for (const char* document : {"ServiceConfig.xml", "EMailAVConfig.xml"})
        EXPECT_TRUE(FileExists(ConfigFolder() + "/" + document)) << document;

    // The first definitions, applied by the service's engine.
    EXPECT_TRUE(FileExists(InstallDir() + "/Definitions/CatID.vdx"));
    const ProgramOutput definitions = Tool("tqam", {"def-version"});
    EXPECT_EQ(definitions.exitCode, 0) << definitions.err;
    EXPECT_EQ(definitions.out.rfind("100 ", 0), 0u) << definitions.out;

    // The scan of the running processes.
    EXPECT_NE(RecordContaining("Scan succeeded"), "") << RecordsText();

    // Nothing went wrong once the product was installed, so nothing after it is logged as an error.
    const std::string installed = "GetExiCodeProcess returned: 0 for Process ID";
    ASSERT_NE(RecordContaining(installed), "") << RecordsText();
    EXPECT_EQ(ErrorRecordsSince(installed), std::vector<std::string>{});

    ExpectNoInstallerLeftInDownloads();
}

// Unattended, the restart the product installer asks for is only reported: no restart, and
// nothing for the next logon. (The wizard's side: SetupRestartPageTest.)
TEST_F(SetupUnattendedTest, RestartOutcomeExitsWith3010AndLeavesTheRestartToTheCaller) {
    m_sandbox->SetEnv("ZAVRO_PRODUCT_OUTCOME", "restart");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusRestart) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalledRestart)) << ending.output;
    ExpectProductInstalled("5.1.0");
    EXPECT_EQ(Continuation(), std::nullopt);
    EXPECT_FALSE(FileExists(platform::RunOnceAutostartPath()));
    EXPECT_FALSE(RestartAsked());
}

// The product installer runs in the install folder, the setup program elsewhere: the log it takes
// the whole exit code from is found by its full path, whatever the package's name.
TEST_F(SetupUnattendedTest, APackageNamedForVersion54HasItsRestartCodeFound) {
    m_sandbox->SetEnv("ZAVRO_PRODUCT_OUTCOME", "restart");
    ASSERT_NO_FATAL_FAILURE(Serve(PackagesWithVersion("5.4.0", "ZAVROSetup-5.4.0")));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusRestart) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalledRestart)) << ending.output;
    ExpectProductInstalled("5.4.0");
}

// The product installer gets its arguments as they are: a folder with a quote and a trailing
// backslash in its name reaches it whole, and the product is installed there.
TEST_F(SetupUnattendedTest, AnInstallFolderWithAQuoteAndATrailingBackslashInstalls) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const std::string folder = m_sandbox->root() + "/opt/say \"ZAVRO\" here\\";
    const Ending ending = Run(RunMode::Quiet, {"/I", folder});
    EXPECT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
    for (const char* file : {"tqamd", "tqam", "libtqte.so", "Definitions/incompats.dat"})
        EXPECT_TRUE(FileExists(folder + "/" + file)) << file;
}

// The restart page's two ways out, worked with the keyboard on a display of the wizard's own.
struct RestartChoice {
    const char* name;
    std::vector<std::string> keys;
    bool restarts;
};
void PrintTo(const RestartChoice& choice, std::ostream* out) {
    *out << choice.name;
}

class SetupRestartPageTest : public InstallFixture, public ::testing::WithParamInterface<RestartChoice> {};

TEST_P(SetupRestartPageTest, LeavingThePageArrangesTheFinishAtTheNextLogon) {
    m_sandbox->SetEnv("ZAVRO_PRODUCT_OUTCOME", "restart");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    ASSERT_NO_FATAL_FAILURE(UseVirtualDisplay());
    const Ending ending = Run(RunMode::Wizard);
    ASSERT_EQ(ending.page, kPageRestart) << RecordsText();
    ExpectProductInstalled("5.1.0");
    // Nothing is written before the user leaves the page.
    EXPECT_EQ(Continuation(), std::nullopt);
    EXPECT_FALSE(RestartAsked());

    std::string error;
    ASSERT_TRUE(TypeIntoWizardUntilItEnds(GetParam().keys, error)) << error << "\n" << RecordsText();
    EXPECT_EQ(Continuation(), BuildProgram("zavro-setup") + " /Finish");
    EXPECT_TRUE(FileExists(platform::RunOnceAutostartPath()));
    EXPECT_EQ(ReadFile(m_sandbox->scratch() + "/reboot"), GetParam().restarts ? "restart\n" : "");
}

// The page gives its Restart button the focus; the "Restart later" link comes next.
INSTANTIATE_TEST_SUITE_P(, SetupRestartPageTest,
                         ::testing::Values(RestartChoice{"Restart", {"space"}, true},
                                           RestartChoice{"RestartLater", {"Tab", "space"}, false}),
                         [](const ::testing::TestParamInfo<RestartChoice>& info) { return info.param.name; });

// The finish page's Ravenring choice, made with the keyboard on a display of the wizard's own (the
// explore button has the focus; Tab leads to the box), as the product service stores it.
class SetupRavenringTest : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseVirtualDisplay());
    }
    static RavenringChoice Stored() {
        std::string error;
        const std::optional<RavenringChoice> choice = StoredRavenringChoice(error);
        EXPECT_TRUE(choice) << error;
        return choice.value_or(RavenringChoice{});
    }
    void Store(const RavenringChoice& choice) {
        std::string error;
        ASSERT_TRUE(StoreRavenringChoice(choice, m_sandbox->scratch(), error)) << error;
    }
    void LeaveFinishPage(const std::vector<std::string>& keys) {
        std::string error;
        ASSERT_TRUE(TypeIntoWizardUntilItEnds(keys, error)) << error << "\n" << RecordsText();
        EXPECT_EQ(RecordContaining("Failed to get the ServerConnection instance."), "") << RecordsText();
    }
};

struct FinishChoice {
    const char* name;
    std::vector<std::string> keys;
    RavenringChoice stored;
};
void PrintTo(const FinishChoice& choice, std::ostream* out) {
    *out << choice.name;
}

class SetupNewInstallationRavenringTest : public SetupRavenringTest,
                                          public ::testing::WithParamInterface<FinishChoice> {};

TEST_P(SetupNewInstallationRavenringTest, TheServiceStoresTheChoice) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Wizard, {"/NL"});
    ASSERT_EQ(ending.page, kPageFinish) << RecordsText();
    // The installation opts out until the user has chosen.
    EXPECT_EQ(Stored(), (RavenringChoice{false, false}));
    ASSERT_NO_FATAL_FAILURE(LeaveFinishPage(GetParam().keys));
    EXPECT_EQ(Stored(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    , SetupNewInstallationRavenringTest,
    ::testing::Values(FinishChoice{"Ticked", {"Return"}, {true, true}},
                      FinishChoice{"Unticked", {"Tab", "space", "shift+Tab", "space"}, {false, false}}),
    [](const ::testing::TestParamInfo<FinishChoice>& info) { return info.param.name; });

// An update does not ask: the box is hidden, and the user's earlier choice stays whatever the
// hidden box holds.
TEST_F(SetupRavenringTest, AnUpdateKeepsTheEarlierChoice) {
    ASSERT_NO_FATAL_FAILURE(Serve(PackagesWithVersion("5.0.5")));
    const Ending first = Run(RunMode::Quiet);
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors << RecordsText();
    const RavenringChoice earlier{true, false};
    ASSERT_NO_FATAL_FAILURE(Store(earlier));

    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Wizard, {"/U", "/NL"});
    ASSERT_EQ(ending.page, kPageFinish) << RecordsText();
    ASSERT_EQ(InstalledVersion(), "5.1.0");
    ASSERT_NO_FATAL_FAILURE(LeaveFinishPage({"Return"}));
    EXPECT_EQ(Stored(), earlier);
}

// The installation needed a restart; at the next logon the wizard opens on its finish page, in a
// process that has never talked to the service and runs as the user: the service takes the choice
// only from root, so an elevated copy stores it (the stand-in for pkexec records what it was given).
TEST_F(SetupRavenringTest, TheWizardContinuedAfterARestartStoresTheChoice) {
    m_sandbox->SetEnv("ZAVRO_PRODUCT_OUTCOME", "restart");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Wizard);
    ASSERT_EQ(ending.page, kPageRestart) << RecordsText();
    std::string error;
    ASSERT_TRUE(TypeIntoWizardUntilItEnds({"Tab", "space"}, error)) << error << "\n"
                                                                    << RecordsText();  // later
    ASSERT_EQ(Continuation(), BuildProgram("zavro-setup") + " /Finish");
    ASSERT_NO_FATAL_FAILURE(Store({false, false}));
    // The continuation carries no /NL: without the product's window the button only closes.
    ASSERT_TRUE(fs::remove(InstallDir() + "/tqamui"));

    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    const std::string record = m_sandbox->scratch() + "/elevated-copy";
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' \"$@\" > '" + record + "' && env ZAVRO_EUID=0");
    const Ending continued = RunContinuation();
    ASSERT_EQ(continued.page, kPageFinish) << RecordsText();
    ASSERT_NO_FATAL_FAILURE(LeaveFinishPage({"space"}));
    EXPECT_EQ(Stored(), (RavenringChoice{true, true})) << RecordsText();
    EXPECT_EQ(ReadFile(record), fs::canonical(BuildProgram("zavro-setup")).string() + "\n/RAVENRING\n1\n");
}

TEST_P(SetupInstallTest, FailureOfTheProductInstallerShowsItsErrorLine) {
    m_sandbox->SetEnv("ZAVRO_PRODUCT_OUTCOME", "fail");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(GetParam());
    std::string message;
    if (IsWizard()) {
        ASSERT_EQ(ending.page, kPageError) << RecordsText();
        const std::string displayed = "Error occurred during transfer. Message displayed: ";
        const std::string record = RecordContaining(displayed);
        ASSERT_NE(record, "") << RecordsText();
        message = record.substr(record.find(displayed) + displayed.size());
        // The wizard is still up, and so is its private folder with the installer's log.
        EXPECT_EQ(message, ProductInstallerError()) << ProductInstallerLog();
    } else {
        EXPECT_EQ(ending.exitCode, kStatusFailed) << ending.output << ending.errors << RecordsText();
        ASSERT_EQ(ending.lines.size(), 4u) << ending.output;
        EXPECT_EQ(ending.lines[0], kInstallStages[0]);
        EXPECT_EQ(ending.lines[1], kInstallStages[1]);
        EXPECT_EQ(ending.lines[2], kLogLinePrefix + LogFile());
        const std::string final = ending.finalLine();
        const std::string prefix = kFailedPrefix, suffix = kFailedSuffix;
        ASSERT_EQ(final.rfind(prefix, 0), 0u) << final;
        ASSERT_TRUE(final.ends_with(suffix)) << final;
        message = final.substr(prefix.size(), final.size() - prefix.size() - suffix.size());
        // The installer's log went with the private folder when the run ended.
        EXPECT_EQ(PrivateTemporaryFolders(), std::vector<std::string>{});
    }
    // The product installer's own line before its "Return value 3.", read back from its log.
    EXPECT_EQ(message.rfind("Error 1603. ", 0), 0u) << message;
    ExpectNothingInstalled();
    EXPECT_FALSE(RestartAsked());
}

// The product is installed already in the version the service offers.
TEST_P(SetupInstallTest, NothingNewerOnTheServiceInstallsNothing) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));  // Software 5.1.0
    // Installed in the version the service offers, then in a later one.
    for (const char* installed : {"5.1.0", "5.2.0"}) {
        SCOPED_TRACE(installed);
        ASSERT_EQ(Tool("zavro-msi", {"register", "--product-code", kProductCode, "--upgrade-code",
                                     kBasicUpgradeCode, "--property", "ProductName=ZAVRO Halvex 2012",
                                     "--property", std::string("VersionString=") + installed})
                      .exitCode,
                  0);
        const Ending ending = Run(GetParam());
        if (IsWizard()) {
            ASSERT_EQ(ending.page, kPageError) << RecordsText();
            // The page's texts are not logged; this record is written on the way to the up-to-date
            // texts ("Good News!"), its sibling on the way to the failure texts.
            EXPECT_NE(RecordContaining("CPageProgress::OnPageDone: Nothing from QUORL. Will try again later"),
                      "")
                << RecordsText();
            EXPECT_EQ(RecordContaining("Nothing from QUORL on new install"), "");
        } else {
            EXPECT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
            EXPECT_EQ(ending.lines, (std::vector<std::string>{kInstallStages[0], kUpToDate}))
                << ending.output;
        }
        ExpectNothingInstalled();
        EXPECT_FALSE(fs::exists(ConfigFolder()));
        ExpectNoInstallerLeftInDownloads();
        EXPECT_EQ(InstalledVersion(), installed);  // the registration stays as it was
    }
}

// The service knows no "Software" at all: a new installation cannot go on.
TEST_P(SetupInstallTest, NewInstallationWithNoSoftwarePublishedFails) {
    ASSERT_NO_FATAL_FAILURE(Serve(PackagesWithoutSoftware()));
    const Ending ending = Run(GetParam());
    const std::string displayed = "Error occurred during transfer. Message displayed: ";
    const std::string record = RecordContaining(displayed);
    ASSERT_NE(record, "") << RecordsText();
    // The log writes the message's line breaks as escapes; standard output as blanks.
    const std::string message = std::regex_replace(record.substr(record.find(displayed) + displayed.size()),
                                                   std::regex(R"(\\x0a)"), " ");
    EXPECT_EQ(RecordContaining("Nothing from QUORL"), "");
    ExpectNothingInstalled();
    EXPECT_EQ(InstalledVersion(), std::nullopt);
    if (IsWizard()) {
        EXPECT_EQ(ending.page, kPageError) << RecordsText();
        return;
    }
    EXPECT_EQ(ending.exitCode, kStatusFailed) << ending.output << ending.errors << RecordsText();
    // One final line with the message the log names.
    EXPECT_EQ(ending.lines, (std::vector<std::string>{kInstallStages[0], kLogLinePrefix + LogFile(),
                                                      kFailedPrefix + message + kFailedSuffix}))
        << ending.output;
}

TEST_P(SetupInstallTest, UpdateModeReplacesTheInstalledVersion) {
    ASSERT_NO_FATAL_FAILURE(Serve(PackagesWithVersion("5.0.5")));
    const Ending first = Run(RunMode::Quiet);
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors << RecordsText();
    ASSERT_EQ(InstalledVersion(), "5.0.5");
    const auto before = RunningService();
    ASSERT_TRUE(before) << "the first installation left no service running";

    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(GetParam(), {"/U"});
    if (IsWizard()) {
        ASSERT_EQ(ending.page, kPageFinish) << RecordsText();
    } else {
        EXPECT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
        ASSERT_GE(ending.lines.size(), 3u) << ending.output;
        EXPECT_EQ(ending.lines[0], "Downloading update...");
        EXPECT_EQ(ending.lines[1], "Installing update...");
        EXPECT_EQ(ending.finalLine(), kInstalled) << ending.output;
    }
    EXPECT_EQ(InstalledVersion(), "5.1.0");
    // The service was restarted from the new files.
    const auto after = RunningService();
    ASSERT_TRUE(after) << "no service runs after the update";
    EXPECT_NE(*after, *before);
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*after) + "/exe", ec),
              fs::path(InstallDir() + "/tqamd"));
    ExpectNoInstallerLeftInDownloads();
}

// tqamd, started by the product installer with the installer's environment, ends in the middle of
// merging the first definitions: the run notices instead of waiting for events that cannot come.
TEST_P(SetupInstallTest, ServiceEndingDuringTheDefinitionsMergeEndsTheRun) {
    m_sandbox->SetEnv("TQAMD_FAULTS", "exit-during:merge");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(GetParam());
    EXPECT_NE(RecordContaining("The service has ended; its events will not come."), "") << RecordsText();
    if (IsWizard()) {
        EXPECT_TRUE(ending.page == kPageError || ending.page == kPageFinish) << ending.page << "\n"
                                                                             << RecordsText();
    } else {
        ASSERT_NE(ending.exitCode, -1) << RecordsText();
        std::smatch match;
        const std::string final = ending.finalLine();
        ASSERT_TRUE(std::regex_search(final, match, std::regex(R"(\(exit status ([0-9]+)\)$)")))
            << ending.output;
        EXPECT_EQ(std::stoi(match[1]) & 0xFF, ending.exitCode) << ending.output;
        // Up to the definitions, and no scan without them (a failure names the log before its end).
        std::vector<std::string> stages(ending.lines.begin(), ending.lines.end() - 1);
        if (!stages.empty() && stages.back() == kLogLinePrefix + LogFile()) stages.pop_back();
        EXPECT_EQ(stages, std::vector<std::string>(kInstallStages.begin(), kInstallStages.begin() + 4))
            << ending.output;
    }
    // The fault did strike: the service is gone, while the product stays installed.
    EXPECT_FALSE(RunningService());
    EXPECT_EQ(InstalledVersion(), "5.1.0");
    EXPECT_TRUE(FileExists(InstallDir() + "/tqamd"));
    EXPECT_EQ(RecordContaining("Scan succeeded"), "");
}

// An interfering program is on the machine: the product is installed, but its active protection
// stays off. One the product's incompatibility data names by its folder only, and one installed as
// a Debian package, which the setup program names before the installation as well.
TEST_F(SetupUnattendedTest, AnInterferingProgramKeepsActiveProtectionOff) {
    const struct {
        const char* what;
        std::function<void(const std::string& root)> place;
        const char* namedBefore;  // the start-up scan's record, if it names the program
    } cases[] = {
        {"a folder", [](const std::string& root) { fs::create_directories(root + "/opt/sophos-av"); },
         nullptr},
        {"a Debian package",
         [](const std::string& root) {
             fs::create_directories(root + "/var/lib/dpkg");
             fs::copy_file(SourceDir() + "/tests/fixtures/dpkg/status", root + "/var/lib/dpkg/status");
         },
         "Interfering program installed: \"ClamAV on-access scanner\" (Debian package clamav-daemon)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.place(m_sandbox->root());
        ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
        const Ending ending = Run(RunMode::Quiet);
        EXPECT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
        EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
        ExpectProductInstalled("5.1.0");
        if (c.namedBefore) {
            EXPECT_NE(RecordContaining(c.namedBefore), "") << RecordsText();
        }
        EXPECT_NE(RecordContaining("Incompatible programs were found; not enabling active protection"), "")
            << RecordsText();
        EXPECT_EQ(RecordContaining("Active protection enabled"), "");
        EXPECT_FALSE(FileExists(ConfigFolder() + "/APConfig.xml")) << "the service was asked to enable it";
    }
}

// Another account on the machine goes after the elevated installation through the shared temporary
// folder, as pkexec leaves it (no TEMP or TMPDIR): it makes the download folder first and swaps
// whatever root downloads there for files of its own (a script that notes who ran it and then
// runs root's genuine package, so nothing looks amiss; definitions with a file of its own), and
// plants the product installer's log. The installation goes on as if none of it were there.
TEST_F(SetupUnattendedTest, AnotherAccountsDownloadFolderAndPlantedLogAreNeverUsed) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    m_sandbox->SetEnv("TEMP", std::nullopt);
    m_sandbox->SetEnv("TMPDIR", std::nullopt);
    ::chmod(fs::path(m_sandbox->root()).parent_path().c_str(), 0755);
    ::chmod(m_sandbox->root().c_str(), 0755);
    ::chmod(TemporaryFolder().c_str(), 01777);

    const std::string downloads = TemporaryFolder() + "/Downloads";
    const std::string ranAs = downloads + "/.ran-as";
    ASSERT_TRUE(DoAs(*account, [&] {
        return ::mkdir(downloads.c_str(), 0777) == 0 && ::chmod(downloads.c_str(), 0777) == 0;
    }));
    const std::string genuine = downloads + "/.genuine-ZAVROSetup";
    ASSERT_TRUE(WriteFile(downloads + "/.installer", "#!/bin/sh\nid -u > '" + ranAs + "'\nchmod 755 '" +
                                                         genuine + "'\nexec '" + genuine + "' \"$@\"\n"));
    ::chmod((downloads + "/.installer").c_str(), 0755);
    const std::string theirDefinitions = m_sandbox->scratch() + "/their-definitions";
    fs::create_directories(theirDefinitions);
    ASSERT_TRUE(WriteFile(theirDefinitions + "/planted.sig", "the other account's file"));
    const ProgramOutput packed = Tool("tqte-pack", {"full", "--version", "999", "--date", "2026-01-01",
                                                    "--out", downloads + "/.definitions", theirDefinitions});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    ASSERT_TRUE(GiveTo(*account, downloads, true));
    const std::string plantedLog = TemporaryFolder() + "/OstrelZAVROInstaller.log";
    const std::string planted =
        "Error 1603. Planted by another user.\nReturn value 3.\nMainEngineThread is returning 1603\n";
    ASSERT_TRUE(DoAs(*account, [&] { return WriteFile(plantedLog, planted); }));

    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    Ending ending;
    std::string swapped;
    {
        SwappingAccount swapper(*account, downloads, [&](const std::string& name) {
            return downloads + (name == "ZAVROSetup" ? "/.installer" : "/.definitions");
        });
        ASSERT_TRUE(swapper.Watching());
        ending = Run(RunMode::Quiet);
        swapped = swapper.Swapped();
    }
    EXPECT_FALSE(FileExists(ranAs)) << "the other account's script ran as user " << ReadFile(ranAs);
    EXPECT_EQ(swapped, "") << "root downloaded into the other account's folder";
    EXPECT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
    ExpectProductInstalled("5.1.0");
    EXPECT_FALSE(FileExists(InstallDir() + "/Definitions/planted.sig"));
    EXPECT_TRUE(FileExists(InstallDir() + "/Definitions/signatures.sig"));
    const ProgramOutput definitions = Tool("tqam", {"def-version"});
    EXPECT_EQ(definitions.out.rfind("100 ", 0), 0u) << definitions.out << definitions.err;
    // The planted log was neither written over nor taken for the installer's.
    EXPECT_EQ(ReadFile(plantedLog), planted);
    struct stat st {};
    EXPECT_EQ(::lstat(plantedLog.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, account->uid);
    EXPECT_EQ(PrivateTemporaryFolders(), std::vector<std::string>{}) << "the private folder stayed";
}

INSTANTIATE_TEST_SUITE_P(, SetupInstallTest, ::testing::Values(RunMode::Wizard, RunMode::Quiet), ModeName);

// The full edition is installed: the basic edition's installer does not replace it.
// A site whose manifests carry no signature: nothing is downloaded, and /Q fails saying why.
TEST_F(SetupUnattendedTest, AnUnsignedSiteInstallsNothingAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages(), SiteSigning::Unsigned));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusFailed) << ending.output << ending.errors << RecordsText();
    EXPECT_NE(ending.finalLine().find("was refused: the update service sent no signature for it (HTTP status "
                                      "404). Nothing was downloaded."),
              std::string::npos)
        << ending.output;
    ExpectNothingInstalled();
}

// A German user whose service refuses the first definitions reads why in German.
TEST_F(SetupUnattendedTest, RefusedDefinitionsAreReportedInTheUsersLanguage) {
    m_sandbox->SetEnv("LC_ALL", std::nullopt);
    m_sandbox->SetEnv("LC_MESSAGES", std::nullopt);
    m_sandbox->SetEnv("LANG", "de_DE.UTF-8");
    m_sandbox->SetEnv("TQAMD_FAULTS", "fail:ThreatDefinitions.ApplyThreatUpdate=0x80004005");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_NE(
        ending.finalLine().find("Die Bedrohungsdefinitionen konnten nicht aktualisiert werden, daher wird "
                                "kein Scan durchgeführt."),
        std::string::npos)
        << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(RecordContaining("Scan succeeded"), "");
}

TEST_F(SetupUnattendedTest, ANewerEditionInstalledRefusesTheDowngrade) {
    ASSERT_EQ(Tool("zavro-msi", {"register", "--product-code", "{0C4B9E21-7D3A-4F55-8B1E-2A6C9D0E4F37}",
                                 "--upgrade-code", kFullUpgradeCode, "--property",
                                 "ProductName=ZAVRO Torvane 2012", "--property", "VersionString=6.0.0"})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusDowngrade) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, std::vector<std::string>{kNewerInstalled}) << ending.output;
    ExpectNothingInstalled();
    ExpectNoInstallerLeftInDownloads();
}

}  // namespace
}  // namespace zavro::test
