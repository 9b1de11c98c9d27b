// An unattended run never reports an unprotected machine as protected: an update with nothing
// installed runs as a new installation, a run killed while its product installer runs is finished
// by the next one, and a scan whose events cannot arrive does not hold the run up.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "InstallFixture.h"
#include "QuietOutput.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

constexpr const char* kSetupKey = "HKLM\\Software\\Ostrel Software\\ZAVRO\\Setup";
constexpr const char* kUnderwayValue = "InstallationUnderway";
constexpr auto kWaitLimit = std::chrono::seconds(90);

bool ProcessRuns(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] != 'Z';
}

template <typename Condition>
bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class FinishingTest : public InstallFixture {
protected:
    // The product, its first configuration, its definitions and the process scan are all there.
    void ExpectProtected() const {
        EXPECT_NE(ConfigDocument("ScanConfig.xml").find("Default Quick Scan"), std::string::npos);
        EXPECT_TRUE(FileExists(InstallDir() + "/Definitions/CatID.vdx"));
        EXPECT_NE(RecordContaining("Scan succeeded"), "") << RecordsText();
    }
};

TEST_F(FinishingTest, UpdateModeWithNothingInstalledRunsAsANewInstallation) {
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet, {"/U"});
    ASSERT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
    EXPECT_NE(RecordContaining("no product is installed: this is a new installation"), "") << RecordsText();
    ExpectProductInstalled("5.1.0");
    ExpectProtected();
}

// The service refuses the scan's event sink: the run ends the scan at once instead of waiting for
// events that cannot come.
TEST_F(FinishingTest, AScanWhoseEventsCannotArriveEndsAtOnce) {
    m_sandbox->SetEnv("TQAMD_FAULTS", "fail:ScanControl.Advise=0x80004005");
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet);
    ASSERT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines, WithFinal(kInstallStages, kInstalled)) << ending.output;
    EXPECT_NE(RecordContaining("The scan events cannot be received; not waiting for them."), "")
        << RecordsText();
    EXPECT_NE(RecordContaining("Scan failed"), "") << RecordsText();
}

// How the machine looks to the run after the killed one.
enum class Left { TheRecord, OnlyAProductWithoutDefinitions };
void PrintTo(Left left, std::ostream* out) {
    *out << (left == Left::TheRecord ? "TheRecord" : "OnlyAProductWithoutDefinitions");
}

class KilledInstallationTest : public FinishingTest, public ::testing::WithParamInterface<Left> {
protected:
    // Stands in for systemctl, so that the product installer waits in the middle of its work: the
    // unit is never running before; "enable" tells the test the installer's pid and holds it until
    // the test releases it, then starts the service as the sandbox's detached one.
    void HoldTheProductInstaller() {
        const std::string script = m_sandbox->scratch() + "/systemctl";
        WriteFile(script,
                  "#!/bin/sh\n"
                  "case \"$1\" in\n"
                  "  is-active|is-enabled) exit 3 ;;\n"
                  "  enable)\n"
                  "    echo $PPID > '" +
                      Holding() +
                      "'\n"
                      "    while [ ! -e '" +
                      Released() +
                      "' ]; do sleep 0.05; done\n"
                      "    setsid '" +
                      InstallDir() + "/tqamd' </dev/null >>'" + m_sandbox->scratch() +
                      "/tqamd.out' 2>&1 &\n"
                      "    echo $! > \"$ZAVRO_ROOT/run/tqamd.pid\" ;;\n"
                      "esac\n"
                      "exit 0\n");
        ::chmod(script.c_str(), 0755);
        m_sandbox->SetEnv("ZAVRO_SYSTEMCTL", script);
    }
    std::string Holding() const { return m_sandbox->scratch() + "/installer-holding"; }
    std::string Released() const { return m_sandbox->scratch() + "/installer-released"; }
};

TEST_P(KilledInstallationTest, TheNextRunFinishesTheInstallation) {
    HoldTheProductInstaller();
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));

    // The first run, killed while its product installer works.
    ChildProcess setup;
    ASSERT_TRUE(setup.Start({BuildProgram("zavro-setup"), "/Q"}, m_sandbox->scratch() + "/killed.out"));
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(Holding()).empty() || !setup.IsRunning(); })) << RecordsText();
    ASSERT_TRUE(setup.IsRunning()) << ReadFile(m_sandbox->scratch() + "/killed.out") << RecordsText();
    const pid_t installer = static_cast<pid_t>(std::stol(ReadFile(Holding())));
    ASSERT_EQ(::kill(setup.pid(), SIGKILL), 0);
    EXPECT_EQ(setup.Wait(), 128 + SIGKILL);
    // The product installer goes on alone and installs the product, which nobody configures.
    WriteFile(Released(), "");
    ASSERT_TRUE(WaitFor([&] { return !ProcessRuns(installer); })) << "the product installer did not end";
    ASSERT_EQ(InstalledVersion(), "5.1.0");
    ASSERT_TRUE(WaitFor([&] { return RunningService().has_value(); })) << "no service runs";
    EXPECT_FALSE(FileExists(InstallDir() + "/Definitions/CatID.vdx"));
    const ProgramOutput record = Tool("zavro-reg", {"query", kSetupKey, "/v", kUnderwayValue});
    ASSERT_EQ(record.exitCode, 0) << "the installation was not recorded as under way\n" << record.out;
    if (GetParam() == Left::OnlyAProductWithoutDefinitions) {
        ASSERT_EQ(Tool("zavro-reg", {"delete", kSetupKey, "/v", kUnderwayValue, "/f"}).exitCode, 0);
    }

    // The next run finds nothing newer to install, and finishes what the killed one left.
    const Ending ending = Run(RunMode::Quiet);
    ASSERT_EQ(ending.exitCode, 0) << ending.output << ending.errors << RecordsText();
    EXPECT_EQ(ending.lines,
              (std::vector<std::string>{kInstallStages[0], "Finishing an interrupted installation...",
                                        kInstallStages[2], kInstallStages[3], kInstallStages[4], kInstalled}))
        << ending.output;
    EXPECT_NE(RecordContaining("this run finishes"), "") << RecordsText();
    ExpectProtected();
    EXPECT_EQ(InstalledVersion(), "5.1.0");
    // Done: the record is gone, and the run after it has nothing left to do.
    EXPECT_NE(Tool("zavro-reg", {"query", kSetupKey, "/v", kUnderwayValue}).exitCode, 0);
    const Ending again = Run(RunMode::Quiet);
    EXPECT_EQ(again.lines, (std::vector<std::string>{kInstallStages[0], kUpToDate})) << again.output;
}

INSTANTIATE_TEST_SUITE_P(, KilledInstallationTest,
                         ::testing::Values(Left::TheRecord, Left::OnlyAProductWithoutDefinitions),
                         [](const ::testing::TestParamInfo<Left>& info) {
                             return info.param == Left::TheRecord ? "RecordLeft" : "OnlyDefinitionsMissing";
                         });

}  // namespace
}  // namespace zavro::test
