// The pages that close the wizard's paths: update, restart, finish and error.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "WizardFixture.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"
#include "service/ServerConnection.h"
#include "strings/MfcHelper.h"
#include "support/BuildPaths.h"
#include "support/LogFileText.h"
#include "support/PrivateBus.h"
#include "support/RavenringChoice.h"
#include "support/TempFolder.h"
#include "support/TqamdProcess.h"
#include "wizard/PageError.h"
#include "wizard/PageFinish.h"
#include "wizard/PageProgress.h"
#include "wizard/PageRestart.h"
#include "wizard/PageUpdate.h"

namespace zavro::test {
namespace {

using namespace zavro::platform;

// Per-user registry key that the update page shares with other installer instances. PromptShown
// (DWORD) says whether the prompt was shown or answered, and RemindTime (QWORD) holds the epoch
// seconds after which to prompt again. Tests write it directly to set the state a page will find.
constexpr const char* kReminderKey = "SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO";
// Per-user RunOnce key. The restart page leaves its continuation command here under the value
// "ZAVRO Setup".
constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Creates the key if it is absent, so the queries below can run before any page has written to it.
// A failed create counts as a test failure, but the empty key is still returned.
RegistryKey ReminderKey() {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kReminderKey, key), 0u);
    return key;
}

// Returns nullopt when the value can't be read. This lets a test tell "never written" apart from
// any stored number, including 0.
std::optional<uint32_t> PromptShown() {
    uint32_t value = 0;
    if (ReminderKey().QueryDWord("PromptShown", value) != 0) return std::nullopt;
    return value;
}

// Same pattern for the reminder time, read as epoch seconds and compared with std::time below.
std::optional<uint64_t> RemindTime() {
    uint64_t value = 0;
    if (ReminderKey().QueryQWord("RemindTime", value) != 0) return std::nullopt;
    return value;
}

// Opens the wizard in update mode with the start page left at its default. StartPageFor maps that
// default to the update page.
class UpdatePageTest : public WizardTest {
protected:
    // Any registry state a test wants the page to act on must be written before this call, because
    // the page reads it as it opens.
    void OpenUpdate() {
        PrepareApp();
        m_app->m_bUpdateMode = true;
        OpenWizard();
        ASSERT_EQ(ActivePage(), IDD_PAGE_UPDATE);
        m_page = static_cast<CPageUpdate*>(Page(IDD_PAGE_UPDATE));
    }
    // Set by OpenUpdate and null until then.
    CPageUpdate* m_page = nullptr;
};

TEST_F(UpdatePageTest, PromptClosesOnceAnotherInstallerAnswered) {
    OpenUpdate();
    // With no pending reminder, opening the page writes PromptShown = 1 and starts polling every
    // 15000 ms (15 s).
    EXPECT_EQ(PromptShown(), 1u);
    EXPECT_TRUE(m_page->PollTimer().isActive());
    EXPECT_EQ(m_page->PollTimer().interval(), 15000);
    // The timer's own path, at a pace a test can wait for.
    m_page->PollTimer().setInterval(20);
    // 100 ms allows about five 20 ms polls while PromptShown is still 1. This shows that polling
    // alone does not close the page.
    QTest::qWait(100);
    EXPECT_FALSE(m_dialog->HasEnded());  // still open: nobody answered

    // 3 is the value this page writes itself after a click (see the next two tests). Here it is
    // written from outside, in place of another instance's answer.
    ReminderKey().SetDWord("PromptShown", 3);
    // QTRY keeps the event loop running so the timer can fire. 5000 ms is only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->HasEnded(), 5000);
    EXPECT_EQ(m_dialog->EndCode(), 2);
    // The page stops polling once it has ended the dialog.
    EXPECT_FALSE(m_page->PollTimer().isActive());
}

TEST_F(UpdatePageTest, AskMeLaterStoresTheReminder) {
    OpenUpdate();
    // before and after bracket the click in wall-clock seconds, so the stored time can be checked
    // without a mocked clock. It must lie in [before + 86400, after + 86400], since 1440 minutes ×
    // 60 = 86400 s.
    const int64_t before = std::time(nullptr);
    Click(1126);
    const int64_t after = std::time(nullptr);
    ASSERT_TRUE(RemindTime().has_value());
    EXPECT_GE(static_cast<int64_t>(*RemindTime()), before + 1440 * 60);
    EXPECT_LE(static_cast<int64_t>(*RemindTime()), after + 1440 * 60);
    // The same click also marks the prompt answered (3) and clears update mode on the app.
    EXPECT_EQ(PromptShown(), 3u);
    EXPECT_FALSE(m_app->m_bUpdateMode);
    EXPECT_TRUE(m_dialog->HasEnded());
    EXPECT_EQ(m_dialog->EndCode(), 2);
}

// When PromptShown is already 3 before the click, the page writes no reminder and leaves update
// mode set. The dialog still ends with the same code 2.
TEST_F(UpdatePageTest, AskMeLaterAfterAnotherAnswerChangesNothing) {
    OpenUpdate();
    ReminderKey().SetDWord("PromptShown", 3);
    Click(1126);
    EXPECT_FALSE(RemindTime().has_value());
    EXPECT_TRUE(m_app->m_bUpdateMode);
    EXPECT_EQ(m_dialog->EndCode(), 2);
}

TEST_F(UpdatePageTest, UpdateNowWithRightsGoesToTheLicense) {
    // Epoch second 1 is long past, so the reminder has expired and the prompt is shown instead of
    // closing; compare SnoozingPromptClosesAtOnce.
    ReminderKey().SetQWord("RemindTime", 1);  // passed: the prompt opens
    OpenUpdate();
    Click(1);
    // Choosing to update now removes the reminder, marks the prompt answered, moves to the license
    // page and stops the poll.
    EXPECT_FALSE(RemindTime().has_value());
    EXPECT_EQ(PromptShown(), 3u);
    EXPECT_EQ(ActivePage(), IDD_PAGE_LICENSE);
    EXPECT_FALSE(m_page->PollTimer().isActive());
}

// Without rights the elevated copy starts on the license page, in update mode, and this one ends; a
// refused elevation leaves the page open.
TEST_F(UpdatePageTest, UpdateNowWithoutRightsRelaunchesOnTheLicensePage) {
    // EUID 1000 makes the process look unprivileged. ZAVRO_ELEVATE replaces the elevation command,
    // and its exit status 126 is taken as a refusal.
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");  // the password dialog dismissed
    OpenUpdate();
    Click(1);
    EXPECT_FALSE(m_dialog->HasEnded());
    EXPECT_EQ(ActivePage(), IDD_PAGE_UPDATE);
    // A refusal shows exactly one exclamation message and also writes a line to the sandbox log,
    // which is checked below.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
              "ZAVRO Setup needs administrator rights, and the request for them was cancelled or refused. "
              "Nothing was changed.");
    EXPECT_EQ(m_messages[0].icon, zavro::wizard::MessageBoxIcon::Exclamation);
    EXPECT_NE(
        ReadLogText(SandboxLogFile(m_sandbox->root()))
            .find("\tCInstallZAVROApp::RelaunchWithElevation:\tShellExecuteEx failed while attempting to "
                  "run as an Administrator."),
        std::string::npos);

    const std::string record = m_sandbox->scratch() + "/elevate";
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' > '" + record + "'");
    // The dialog is rebuilt from scratch. The start page is reset to 0 because a click can change
    // it, as the successful click below sets it to 2.
    m_dialog.reset();
    m_app->m_nStartPage = 0;  // a new update-mode start
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_UPDATE);
    Click(1);
    EXPECT_EQ(m_app->m_nStartPage, 2);
    // Expected arguments are the program path, /PAGE 2 (the license page, per StartPageFor), /U
    // for update mode and /SVER with a version.
    EXPECT_EQ(ReadFile(record), m_app->m_strProgramPath + "\n/PAGE\n2\n/U\n/SVER\n5.0.0\n");
    EXPECT_TRUE(m_dialog->HasEnded());
    // Once the elevated copy has started, this instance ends with its own code, 1019.
    EXPECT_EQ(m_dialog->EndCode(), 1019);
}

TEST_F(UpdatePageTest, SnoozingPromptClosesAtOnce) {
    // A reminder 3600 s in the future: the page writes no PromptShown at all.
    ReminderKey().SetQWord("RemindTime", static_cast<uint64_t>(std::time(nullptr) + 3600));
    OpenUpdate();
    EXPECT_FALSE(PromptShown().has_value());
    // The end may come only after OpenWizard has returned, hence the wait rather than a direct
    // check.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->HasEnded(), 5000);
    EXPECT_EQ(m_dialog->EndCode(), 2);
}

// Adds a reader for the restart page's RunOnce value.
class RestartPageTest : public WizardTest {
protected:
    // Returns an empty string when the key or the value is missing.
    std::string RunOnce() {
        RegistryKey key;
        std::string value;
        if (RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKey, key) == 0)
            key.QueryString("ZAVRO Setup", value);
        return value;
    }
};

// ZAVRO_REBOOT replaces the reboot command. Touching a scratch file proves that it ran.
TEST_F(RestartPageTest, RestartLeavesTheContinuationAndRestartsTheMachine) {
    const std::string record = m_sandbox->scratch() + "/rebooted";
    m_sandbox->SetEnv("ZAVRO_REBOOT", "touch '" + record + "'");
    PrepareApp();
    // Start page 4 maps to the restart page (see StartPageFor).
    m_app->m_nStartPage = 4;
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_RESTART);
    EXPECT_EQ(Page(IDD_PAGE_RESTART)->GetDlgItemText(1056),
              "Before we can finish installing ZAVRO, the computer must be restarted.");
    Click(1060);
    // Restarting now leaves "<program> /Finish" in RunOnce and creates the autostart file that
    // runs it at the next logon, then runs the reboot command.
    EXPECT_EQ(RunOnce(), m_app->m_strProgramPath + " /Finish");
    EXPECT_TRUE(std::filesystem::exists(RunOnceAutostartPath()));  // the next logon runs it
    EXPECT_TRUE(std::filesystem::exists(record));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_dialog->EndCode(), 1);
}

TEST_F(RestartPageTest, RefusedRestartIsReported) {
    // A reboot command that exits 1 stands in for a restart the system refused.
    m_sandbox->SetEnv("ZAVRO_REBOOT", "exit 1");
    PrepareApp();
    m_app->m_nStartPage = 4;
    OpenWizard();
    Click(1060);
    ASSERT_EQ(m_messages.size(), 1u);
    // rfind(prefix, 0) == 0 is a starts-with check. The length over 200 shows that the system's
    // reason follows the prefix, and the last-character check shows that its trailing newline was
    // cut.
    EXPECT_EQ(m_messages[0].text.rfind("The request to restart Windows was not successful.", 0), 0u);
    EXPECT_GT(m_messages[0].text.size(), 200u);  // the system's reason follows
    EXPECT_NE(m_messages[0].text.back(), '\n');
    EXPECT_EQ(m_dialog->EndCode(), 1);
}

// Restarting later writes the same continuation plus /u for update mode. The reboot command never
// runs, so the mark file stays absent.
TEST_F(RestartPageTest, RestartLaterInUpdateModeLeavesTheUpdateContinuation) {
    const std::string record = m_sandbox->scratch() + "/rebooted";
    m_sandbox->SetEnv("ZAVRO_REBOOT", "touch '" + record + "'");
    PrepareApp();
    m_app->m_bUpdateMode = true;
    m_app->m_nStartPage = 4;
    OpenWizard();
    EXPECT_EQ(Page(IDD_PAGE_RESTART)->GetDlgItemText(1056),
              "Before we can finish updating ZAVRO, the computer must be restarted.");
    Click(1061);
    EXPECT_EQ(RunOnce(), m_app->m_strProgramPath + " /Finish /u");
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(m_dialog->EndCode(), 1);
}

// For a code the system has no text for, the page appends its own "unknown error" words in the
// page's language after that language's string 143.
TEST_F(RestartPageTest, ErrorWithoutSystemTextIsNamedInThePageLanguage) {
    struct Case {
        uint32_t language;
        const char* unknown;
    };
    const Case cases[] = {
        {1033, "Unknown error 0xE000BEEF"},
        {1031, "Unbekannter Fehler 0xE000BEEF"},
        {1040, "Errore sconosciuto 0xE000BEEF"},
        {1046, "Erro desconhecido 0xE000BEEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Each iteration builds a new app in that language. The dialog is reset at the end of the
        // loop body, so OpenWizard creates a fresh one.
        PrepareApp(c.language);
        m_app->m_nStartPage = 4;
        OpenWizard();
        auto* page = dynamic_cast<CPageRestart*>(Page(IDD_PAGE_RESTART));
        ASSERT_NE(page, nullptr);
        std::string failed;
        ASSERT_TRUE(LoadStringForLanguage(static_cast<uint16_t>(c.language), 143, failed));
        EXPECT_EQ(page->RestartFailureText(0xE000BEEF), failed + c.unknown);
        if (c.language == 1031) {
            // How the message looks to a German user.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("ZAVRO Setup"),
                            QString::fromStdString(page->RestartFailureText(0xE000BEEF)));
            // Sizing to the hint makes the saved picture show the wrapped text as the dialog would
            // lay it out.
            box.resize(box.sizeHint());
            const QString folder = QString::fromStdString(BuildDir() + "/screenshots/1031");
            QDir().mkpath(folder);
            EXPECT_TRUE(box.grab().save(folder + "/restart-unknown-error.png"));
        }
        m_dialog.reset();
    }
}

class FinishPageTest : public WizardTest {
protected:
    // The installed product with a user interface program that leaves a mark when it runs.
    void InstallProduct() {
        // The product folder lies under the sandbox root, and its path is stored under INSTALLDIR.
        // The started program is checked against that path.
        const std::string folder = m_sandbox->root() + "/opt/Ostrel Software/ZAVRO";
        std::filesystem::create_directories(folder);
        m_program = folder + "/tqamui";
        m_mark = m_sandbox->scratch() + "/tqamui-ran";
        std::ofstream(m_program) << "#!/bin/sh\npwd > '" << m_mark << "'\n";
        std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\VODUZad", key), 0u);
        ASSERT_EQ(key.SetString("INSTALLDIR", folder), 0u);
    }
    void OpenFinish() {
        // Start page 5 maps to the finish page.
        m_app->m_nStartPage = 5;
        OpenWizard();
        ASSERT_EQ(ActivePage(), IDD_PAGE_FINISH);
    }
    // The installed product, its service on a private bus, and the finish page starting nothing.
    void StartWithTheService() {
        PrepareApp();
        InstallProduct();
        m_app->m_bNoLaunch = true;
        std::string error;
        // The bus must be up, and its address exported, before the service starts, so that the
        // service and the wizard meet on the same private bus.
        ASSERT_TRUE(m_bus.Start(m_sandbox->scratch() + "/bus", error)) << error;
        m_sandbox->SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
        // The service's output goes to a scratch file. Failures print it through Output().
        m_service = std::make_unique<TqamdProcess>(m_sandbox->scratch() + "/tqamd.out");
        ASSERT_TRUE(m_service->Start(error)) << error;
    }
    std::string m_program;
    std::string m_mark;
    PrivateBus m_bus;
    std::unique_ptr<TqamdProcess> m_service;
};

TEST_F(FinishPageTest, ExploreStartsTheProduct) {
    PrepareApp();
    InstallProduct();
    OpenFinish();
    auto* page = Page(IDD_PAGE_FINISH);
    EXPECT_EQ(page->GetDlgItemText(1077), "Explore &ZAVRO »");
    // The Ravenring box starts ticked.
    EXPECT_TRUE(page->Item<QCheckBox>(1073)->isChecked());
    Click(1077);
    // m_startedPrograms records what the page asked to start. Waiting up to 10000 ms for m_mark
    // then proves the program ran.
    ASSERT_EQ(m_startedPrograms, std::vector<std::string>{m_program});
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(m_mark), 10000);
    EXPECT_EQ(m_dialog->EndCode(), 0);
}

// The choice on the finish page against the real product service: what the service stores.
struct RavenringCase {
    const char* name;
    bool updateMode;
    // The installation of this process left its connection to the service; without it the wizard
    // continues after a restart, on its finish page.
    bool installationConnected;
    bool untick;
    bool pressEnter;  // else the explore button is clicked
    // before is stored ahead of the page. after is what the service must hold once the page has
    // closed.
    RavenringChoice before;
    RavenringChoice after;
};

// Outside update mode the box's state reaches the service, with or without the installation's
// connection. In every update-mode case, after equals before.
TEST_F(FinishPageTest, TheRavenringChoiceReachesTheServiceExceptInUpdateMode) {
    const RavenringCase cases[] = {
        {"new installation, ticked", false, true, false, false, {false, false}, {true, true}},
        {"new installation, unticked", false, true, true, false, {true, true}, {false, false}},
        {"new installation, Enter", false, true, false, true, {false, false}, {true, true}},
        {"after a restart, ticked", false, false, false, false, {false, false}, {true, true}},
        {"after a restart, unticked", false, false, true, false, {true, true}, {false, false}},
        {"update, explore", true, true, false, false, {true, false}, {true, false}},
        {"update, Enter", true, true, false, true, {false, true}, {false, true}},
        {"update after a restart", true, false, false, false, {false, false}, {false, false}},
    };
    // The service is started once for all cases. Each case stores its own before first, so the
    // cases don't depend on each other's leftovers.
    ASSERT_NO_FATAL_FAILURE(StartWithTheService());
    std::string error;

    for (const RavenringCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StoreRavenringChoice(c.before, m_sandbox->scratch(), error)) << error;
        std::unique_ptr<CServerConnectionInstance> installation;
        // The connection exists only for this iteration and is destroyed after the dialog reset at
        // the end of the body.
        if (c.installationConnected) installation = std::make_unique<CServerConnectionInstance>();
        m_app->m_bUpdateMode = c.updateMode;
        OpenFinish();
        auto* join = Page(IDD_PAGE_FINISH)->Item<QCheckBox>(1073);
        if (c.untick) {
            // A real mouse click at x = 8 and half the height toggles the box the way a user
            // would. The assertion confirms that the click landed.
            QTest::mouseClick(join, Qt::LeftButton, Qt::NoModifier, QPoint(8, join->height() / 2));
            ASSERT_FALSE(join->isChecked());
        }
        if (c.pressEnter)
            QTest::keyClick(m_dialog.get(), Qt::Key_Return);
        else
            Click(1077);
        EXPECT_EQ(m_dialog->EndCode(), 0);
        EXPECT_EQ(StoredRavenringChoice(error), c.after) << error << "\n" << m_service->Output();
        m_dialog.reset();
    }
    // After every dialog and per-case connection is gone, no connection instance may still be
    // registered as current.
    EXPECT_EQ(CServerConnectionInstance::Current(), nullptr) << "the wizard's connection outlived it";
}

// The wizard that continues after a restart runs as the user, and the service takes configuration only
// from root: the choice goes through an elevated copy of the installer, asked for only when the service
// does not hold that choice already. The stand-in for pkexec records what the copy was given and starts
// it as an administrator, or answers as a dismissed password dialog does.
struct UnelevatedRavenringCase {
    const char* name;
    bool untick;
    const char* elevation;  // what runs in place of pkexec
    RavenringChoice before;
    RavenringChoice after;
    std::string copyArguments;  // empty: no copy was asked for
    // Exact expected message text. Empty means that no message may appear.
    std::string message;
};

TEST_F(FinishPageTest, WithoutRightsTheChoiceIsStoredByAnElevatedCopy) {
    const std::string record = m_sandbox->scratch() + "/copy-arguments";
    const std::string recordAndRun = "printf '%s\\n' \"$@\" > '" + record + "' && env ZAVRO_EUID=0";
    const std::string recordAndDismiss = "printf '%s\\n' \"$@\" > '" + record + "'; exit 126";
    const std::string recordAndFail = "printf '%s\\n' \"$@\" > '" + record + "'; exit 3";
    // canonical resolves the built program's path to the form recorded as the first argument. The
    // newline matches printf's one-per-line output.
    const std::string program = std::filesystem::canonical(BuildProgram("zavro-setup")).string() + "\n";
    const std::string notSaved = "ZAVRO Setup could not save your choice about Ravenring. ";
    // "unticked, as stored" shows that no copy is asked for when the service already holds the
    // same choice: no record and no message.
    const UnelevatedRavenringCase cases[] = {
        {"ticked",
         false,
         recordAndRun.c_str(),
         {false, false},
         {true, true},
         program + "/RAVENRING\n1\n",
         ""},
        {"unticked",
         true,
         recordAndRun.c_str(),
         {true, true},
         {false, false},
         program + "/RAVENRING\n0\n",
         ""},
        {"unticked, as stored", true, recordAndRun.c_str(), {false, false}, {false, false}, "", ""},
        {"ticked, password dialog dismissed",
         false,
         recordAndDismiss.c_str(),
         {false, false},
         {false, false},
         program + "/RAVENRING\n1\n",
         notSaved +
             "ZAVRO Setup needs administrator rights, and the request for them was cancelled or refused. "
             "Nothing was changed."},
        {"ticked, the copy failed",
         false,
         recordAndFail.c_str(),
         {false, false},
         {false, false},
         program + "/RAVENRING\n1\n",
         notSaved + "Saving it with administrator rights failed (exit status 3)."},
    };
    ASSERT_NO_FATAL_FAILURE(StartWithTheService());
    std::string error;
    // Unprivileged for every case, so each choice has to go through the elevated copy.
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");

    for (const UnelevatedRavenringCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StoreRavenringChoice(c.before, m_sandbox->scratch(), error)) << error;
        // Removed so that a case asking for no copy does not read the previous case's record.
        std::filesystem::remove(record);
        m_messages.clear();
        m_sandbox->SetEnv("ZAVRO_ELEVATE", std::string(c.elevation));
        OpenFinish();
        auto* join = Page(IDD_PAGE_FINISH)->Item<QCheckBox>(1073);
        if (c.untick) {
            QTest::mouseClick(join, Qt::LeftButton, Qt::NoModifier, QPoint(8, join->height() / 2));
            ASSERT_FALSE(join->isChecked());
        }
        Click(1077);
        EXPECT_EQ(m_dialog->EndCode(), 0);
        EXPECT_EQ(StoredRavenringChoice(error), c.after) << error << "\n" << m_service->Output();
        EXPECT_EQ(ReadFile(record), c.copyArguments);
        if (c.message.empty()) {
            EXPECT_TRUE(m_messages.empty()) << m_messages.front().text;
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text, c.message);
            EXPECT_EQ(m_messages[0].icon, zavro::wizard::MessageBoxIcon::Exclamation);
        }
        m_dialog.reset();
    }
}

// Without a running service the copy could only fail: the user hears why, and no password is asked for.
TEST_F(FinishPageTest, WithoutRightsOrServiceNoElevationIsAsked) {
    const std::string record = m_sandbox->scratch() + "/copy-arguments";
    PrepareApp();
    InstallProduct();
    m_app->m_bNoLaunch = true;
    PrivateBus bus;  // a bus on which no service runs
    std::string error;
    ASSERT_TRUE(bus.Start(m_sandbox->scratch() + "/bus", error)) << error;
    m_sandbox->SetEnv("ZAVRO_SERVICE_BUS", bus.address());
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "printf '%s\\n' \"$@\" > '" + record + "' && env ZAVRO_EUID=0");
    OpenFinish();
    Click(1077);
    EXPECT_EQ(m_dialog->EndCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(record));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
              "ZAVRO Setup could not save your choice about Ravenring. The ZAVRO service is not running");
}

// Both m_bNoLaunch and a missing program turn the button into "Close", and pressing it starts
// nothing.
TEST_F(FinishPageTest, NoLaunchOrNoProgramTurnsTheButtonIntoClose) {
    PrepareApp();
    InstallProduct();
    m_app->m_bNoLaunch = true;
    OpenFinish();
    EXPECT_EQ(Page(IDD_PAGE_FINISH)->GetDlgItemText(1077), "Close");
    Click(1077);
    EXPECT_TRUE(m_startedPrograms.empty());
    EXPECT_EQ(m_dialog->EndCode(), 0);
    // 200 ms gives a wrongly started program time to leave its mark before the check.
    QTest::qWait(200);
    EXPECT_FALSE(std::filesystem::exists(m_mark));

    m_dialog.reset();
    m_app->m_bNoLaunch = false;
    // Second half: launching is allowed, but the program file is gone.
    std::filesystem::remove(m_program);
    OpenFinish();
    EXPECT_EQ(Page(IDD_PAGE_FINISH)->GetDlgItemText(1077), "Close");
}

// In update mode the Ravenring controls 1073 and 1078 are hidden. OnOK starts nothing and ends the
// dialog with 0.
TEST_F(FinishPageTest, UpdateModeHidesRavenringAndEnterStartsNothing) {
    PrepareApp();
    InstallProduct();
    m_app->m_bUpdateMode = true;
    OpenFinish();
    auto* page = Page(IDD_PAGE_FINISH);
    EXPECT_EQ(page->GetDlgItemText(1071),
              "ZAVRO has been updated and you are fully protected from the latest malware!");
    EXPECT_FALSE(page->GetDlgItem(1073)->isVisible());
    EXPECT_FALSE(page->GetDlgItem(1078)->isVisible());
    // Focus is on the dialog itself, not a button, when OnOK is called directly.
    m_dialog->setFocus();
    page->OnOK();
    EXPECT_TRUE(m_startedPrograms.empty());
    EXPECT_EQ(m_dialog->EndCode(), 0);
}

// "Technical Support" on a desktop without a browser: the user is given the address to open elsewhere.
TEST_F(WizardTest, SupportLinkWithoutABrowserShowsTheAddress) {
    // Two PATH settings: an empty folder with no opener at all, and one whose xdg-open exits 3.
    const std::string noOpener = m_sandbox->scratch() + "/no-opener";
    const std::string noBrowser = m_sandbox->scratch() + "/no-browser";
    std::filesystem::create_directories(noOpener);
    std::filesystem::create_directories(noBrowser);
    // The desktop's opener ends with status 3 when it finds no browser to hand the address to.
    std::ofstream(noBrowser + "/xdg-open") << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(noBrowser + "/xdg-open", std::filesystem::perms::owner_all);
    // With this set, the address goes to whatever opener is found on PATH instead of being
    // recorded.
    m_openAddressesForReal = true;
    PrepareApp(1031);
    for (const std::string& path : {noOpener, noBrowser}) {
        SCOPED_TRACE(path);
        m_sandbox->SetEnv("PATH", path);
        m_messages.clear();
        // Start page 7 is the error page, which holds the support link 1122.
        m_app->m_nStartPage = 7;
        OpenWizard();
        Click(1122);
        ASSERT_EQ(m_messages.size(), 1u);
        // The German message starts with this sentence and gives the address after a blank line,
        // so it can be copied.
        EXPECT_EQ(m_messages[0].text.rfind("Für diesen Link konnte kein Webbrowser geöffnet werden.", 0), 0u)
            << m_messages[0].text;
        EXPECT_NE(m_messages[0].text.find("\n\nhttp://www.ostrel.com/support/zavro"), std::string::npos)
            << m_messages[0].text;
        m_dialog.reset();
    }
}

// A succeeded installation moves to the restart page if a restart is required and to the finish
// page otherwise. A failed one ends the dialog with 0.
TEST_F(WizardTest, ErrorPageLeadsOnWhenTheInstallationSucceeded) {
    struct Case {
        bool restart;
        bool succeeded;
        uint32_t next;  // 0: the wizard ends
    };
    const Case cases[] = {{true, true, IDD_PAGE_RESTART}, {false, true, IDD_PAGE_FINISH}, {false, false, 0}};
    PrepareApp();
    for (const Case& c : cases) {
        m_app->m_bRestartRequired = c.restart;
        m_app->m_bInstallSucceeded = c.succeeded;
        m_app->m_nStartPage = 7;
        OpenWizard();
        // The page still shows its default text, since no error text was set.
        EXPECT_EQ(Page(IDD_PAGE_ERROR)->GetDlgItemText(1124), "This is the error message display area.");
        Click(1);
        if (c.next) {
            EXPECT_EQ(ActivePage(), c.next);
        } else {
            EXPECT_TRUE(m_dialog->HasEnded());
            EXPECT_EQ(m_dialog->EndCode(), 0);
        }
        m_dialog.reset();
    }
}

}  // namespace
}  // namespace zavro::test
