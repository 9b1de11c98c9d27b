#pragma once
// The whole installation in a sandbox: the build's product package and definitions published with
// quorl-publish and served by nginx, the operator's policy value pointing the installer there, a
// private bus for the product service, and the real zavro-setup run as the administrator, either
// as the wizard (started on its progress page, watched through its log until an end page shows)
// or unattended (/Q, its exit status and standard output). Whatever the product installer started
// (the detached tqamd) is stopped when the test ends.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/QuorlService.h"
#include "support/TestSandbox.h"
#include "support/VirtualDisplay.h"

namespace zavro::test {

// How zavro-setup is run.
enum class RunMode { Wizard, Quiet };
inline void PrintTo(RunMode mode, std::ostream* out) {
    *out << (mode == RunMode::Wizard ? "wizard" : "/Q");
}

// The page ids of the wizard's end pages.
inline constexpr int kPageRestart = 105;
inline constexpr int kPageFinish = 106;
inline constexpr int kPageError = 114;

// The name of the restart continuation's value in the user's RunOnce key (the application title).
inline constexpr const char* kContinuationName = "ZAVRO Setup";

inline constexpr const char* kProductCode = "{5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}";
inline constexpr const char* kBasicUpgradeCode = "{FA0F7527-B8F1-4541-A077-22F7B7829518}";
inline constexpr const char* kFullUpgradeCode = "{2AA218C6-7766-49C7-8C8D-0263DFA72DD5}";

// How a run ended.
struct Ending {
    // Wizard: the end page that showed (0 when none did in time, or the program ended first).
    int page = 0;
    // Unattended: the exit status (-1 when it did not end in time).
    int exitCode = -1;
    // Unattended: the lines of standard output without their time stamps (a line that has none is
    // kept whole); the last is the final line.
    std::vector<std::string> lines;
    std::string finalLine() const { return lines.empty() ? std::string() : lines.back(); }
    std::string output;  // standard output as written
    std::string errors;  // standard error
};

class InstallFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The build's publishing folder (build/packages).
    static std::string BuildPackages();
    // A publishing folder like the build's whose product package carries another version, published
    // under fileName.
    std::string PackagesWithVersion(const std::string& version, const std::string& fileName = "ZAVROSetup");
    // A publishing folder with the threat definitions only: no "Software" at all.
    std::string PackagesWithoutSoftware();
    // Copies the build's packages other than the product package and the catalog into packages.
    static void CopyPackagesBesideTheProduct(const std::string& packages);

    // Publishes a folder, serves it with nginx (replacing an earlier service) and writes the
    // operator's UpdateServiceURL value naming it.
    void Serve(const std::string& packages, SiteSigning signing = SiteSigning::DevelopmentKey);
    // Writes the operator's UpdateServiceURL value naming url, served or not.
    void PointAt(const std::string& url);
    // The address of path on the service Serve started.
    std::string ServedUrl(const std::string& path) const;
    // The log zavro-setup writes in the sandbox.
    std::string LogFile() const;

    // Runs zavro-setup with the arguments: the wizard from its progress page (/PAGE 3) until an end
    // page shows, or /Q until it ends. A wizard stays up until CloseWizard() or the end of the
    // test. With a display the wizard shows there (xcb), else on the offscreen platform.
    Ending Run(RunMode mode, const std::vector<std::string>& arguments = {});
    // Runs the restart continuation the installer left in the user's RunOnce key, as the next logon
    // would (the wizard opens on its finish page), until an end page shows; the wizard then stays
    // up as after Run().
    Ending RunContinuation();
    // Ends the wizard as the user's session would (SIGTERM).
    void CloseWizard();
    // The wizard's process while it is up.
    ChildProcess* WizardProcess() { return m_setup.get(); }
    // Types keys into the wizard's window on the virtual display, as a user would, until the wizard
    // ends (again when a key got lost, as when the page was not ready for it yet). False with
    // error when the window does not show or the wizard stays up.
    bool TypeIntoWizardUntilItEnds(const std::vector<std::string>& keys, std::string& error);
    // Starts a private X display for the wizard runs that follow.
    void UseVirtualDisplay();
    VirtualDisplay* Display() { return m_display.get(); }

    // Runs a tool of the build to its end.
    ProgramOutput Tool(const std::string& name, const std::vector<std::string>& arguments) const;
    // Records of this run's log ("Context: Message").
    std::vector<std::string> Records() const;
    std::string RecordsText() const;
    // The first record holding text; empty when there is none.
    std::string RecordContaining(const std::string& text) const;

    std::string InstallDir() const;
    std::string ConfigFolder() const;
    // The sandbox's system temporary folder, below which zavro-setup makes its private one.
    std::string TemporaryFolder() const;
    // The private temporary folders zavro-setup made there that are still there.
    std::vector<std::string> PrivateTemporaryFolders() const;
    // The product installer's own log, in the private temporary folder of a zavro-setup that still
    // runs (it goes with the folder at the end); empty when there is none.
    std::string ProductInstallerLog() const;
    // The "Error ..." line right before the product installer log's "Return value 3.".
    std::string ProductInstallerError() const;
    // A configuration document the product service stored (UTF-16LE) as UTF-8; empty when missing.
    std::string ConfigDocument(const std::string& name) const;
    // The VersionString of this build's product in the installer database (zavro-msi list).
    std::optional<std::string> InstalledVersion() const;
    // The pid of the service the product installer started, when it runs now.
    std::optional<pid_t> RunningService() const;
    // Nothing of the product on the machine: no files, no registration, no service.
    void ExpectNothingInstalled() const;
    // The package's files in the install folder, the version in the installer database, the service.
    void ExpectProductInstalled(const std::string& version) const;
    // The downloaded product package did not stay in any temporary folder.
    void ExpectNoInstallerLeftInDownloads() const;
    // Whether the reboot command was asked for (ZAVRO_REBOOT records it).
    bool RestartAsked() const;

    std::unique_ptr<TestSandbox> m_sandbox;

private:
    void KeepEarlierLog();
    Ending RunWizard(const std::vector<std::string>& argv);
    Ending RunQuiet(const std::vector<std::string>& arguments);
    void NoteService();
    void StopServices();

    PrivateBus m_bus;
    std::unique_ptr<QuorlService> m_quorl;
    std::unique_ptr<ChildProcess> m_setup;
    std::unique_ptr<VirtualDisplay> m_display;
    std::set<pid_t> m_servicePids;
    int m_runs = 0;
};

}  // namespace zavro::test
