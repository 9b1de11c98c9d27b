/*
 * Sets up each wizard UI test with one shared Qt application and a sandbox whose environment keeps
 * restarts and elevation from really happening. It also replaces the wizard's service hooks with
 * lambdas that record every request in the fixture's vectors and answer from its queues. SetUp
 * runs first, then PrepareApp fills the application object and points the update-site policy at a
 * local port, then OpenWizard builds and shows the dialog that Click, PressKey and Screenshot act
 * on. TearDown takes things down in reverse: dialog, application object, services, listener,
 * sandbox.
 */
#include "WizardFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/EmbeddedFonts.h"
#include "platform/Registry.h"
#include "platform/UiLanguage.h"
#include "support/BuildPaths.h"
#include "support/LoopbackPort.h"

namespace zavro::test {

// QApplication needs argc and argv to stay valid for its whole life, so they are static. The
// function-local static lambda builds the application once per process, and every later call
// reuses it.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "zavro_wizard_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* created = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        return created;
    }();
    (void)application;
}

void WizardTest::SetUp() {
    EnsureApplication();
    m_sandbox = std::make_unique<TestSandbox>();
    // A restart is recorded by the test, never performed.
    m_sandbox->SetEnv("ZAVRO_REBOOT", "true");
    // Elevated unless a test says otherwise; an elevated relaunch is refused unless a test records it.
    m_sandbox->SetEnv("ZAVRO_EUID", "0");
    m_sandbox->SetEnv("ZAVRO_ELEVATE", "exit 126");
    m_app = std::make_unique<CInstallZAVROApp>();

    // The hooks below capture this, so TearDown must call ResetServices before the fixture is
    // destroyed.
    zavro::wizard::WizardServices& services = zavro::wizard::Services();
    services.showMessage = [this](const zavro::wizard::MessageBoxRequest& request) {
        m_messages.push_back(request);
        // With no queued answer, a Yes/No box gets IDYES and any other box IDOK, so a test only
        // queues answers where it wants something else.
        if (m_answers.empty()) {
            return request.buttons == zavro::wizard::MessageBoxButtons::YesNo ? zavro::wizard::IDYES
                                                                              : zavro::wizard::IDOK;
        }
        // Queued answers are used in order, one per box: queueing {IDNO, IDYES} answers the first
        // box No and the second Yes.
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    };
    // Records where the browser opened and pops the next queued choice; an empty queue, or a
    // queued nullopt, returns no folder.
    services.browseForFolder = [this](QWidget*, const std::string&, const std::string& start) {
        m_browseStarts.push_back(start);
        std::optional<std::string> choice;
        if (!m_folderChoices.empty()) {
            choice = m_folderChoices.front();
            m_folderChoices.pop_front();
        }
        return choice;
    };
    // Programs really start (the finish page's test gives it a program of its own).
    services.startProgram = [this, start = services.startProgram](const std::string& program,
                                                                  const std::string& folder) {
        // The original hook, captured by value when the lambda was made, still starts the program
        // after it is recorded.
        m_startedPrograms.push_back(program);
        return start(program, folder);
    };
    services.openAddress = [this, open = services.openAddress](const std::string& address) {
        m_openedAddresses.push_back(address);
        // An address is reported as opened without reaching the original opener unless
        // m_openAddressesForReal is set.
        return m_openAddressesForReal ? open(address) : true;
    };
}

void WizardTest::TearDown() {
    // The dialog is built from *m_app, so it is destroyed before the application object.
    m_dialog.reset();
    m_app.reset();
    zavro::wizard::ResetServices();
    m_listener.reset();
    m_sandbox.reset();
}

void WizardTest::SetUpdateSiteReachable(bool reachable) {
    uint16_t port = 0;
    if (reachable) {
        // Any answer of the service counts: its "not here" too.
        m_listener = std::make_unique<ScriptedHttpServer>();
        ASSERT_TRUE(m_listener->Start());
        m_listener->Script("*", {ScriptedResponse::Status(404)});
        port = m_listener->Port();
    } else {
        m_listener.reset();
        port = FreeLoopbackPort();
    }
    using namespace zavro::platform;
    RegistryKey key;
    // ASSERT_* in a helper only leaves the helper, so the calling test goes on after a failure
    // here unless it checks HasFatalFailure.
    ASSERT_EQ(
        RegistryKey::Create(RegistryHive::LocalMachine, "Software\\Policies\\Ostrel Software\\ZAVRO", key),
        0u);
    ASSERT_EQ(
        key.SetString("UpdateServiceURL", "http://127.0.0.1:" + std::to_string(port) + "/QUORL/quorl.aspx"),
        0u);
}

void WizardTest::PrepareApp(uint32_t language) {
    zavro::platform::SetThreadUILanguage(static_cast<uint16_t>(language));
    CInstallZAVROApp& app = *m_app;
    app.m_wLanguage = language;
    app.m_nNewProductCode = 411;
    app.m_strVersion = "5.0.0";
    app.m_strProgramPath = BuildProgram("zavro-setup");
    app.m_strDefaultInstallDir = m_sandbox->root() + "/opt/Ostrel Software/ZAVRO";
    app.m_strInstallDir = app.m_strDefaultInstallDir;
    const zavro::app::EmbeddedFontIds fonts = zavro::app::RegisterEmbeddedFonts();
    app.m_hRegularFont = fonts.regular;
    app.m_hBoldFont = fonts.bold;
    app._LoadGraphics();
    // A listener that a test started earlier with SetUpdateSiteReachable(true) is kept; otherwise
    // the check is pointed at a refusing port.
    if (!m_listener) SetUpdateSiteReachable(false);
}

CInstallZAVRODlg& WizardTest::OpenWizard() {
    m_dialog = std::make_unique<CInstallZAVRODlg>(*m_app);
    m_dialog->OnInitDialog();
    m_dialog->show();
    // A start page may end the wizard at once (an update prompt that is still snoozing).
    if (!QTest::qWaitForWindowExposed(m_dialog.get())) {
        EXPECT_TRUE(m_dialog->HasEnded());
    }
    return *m_dialog;
}

void WizardTest::Click(int controlId) {
    TStackedPage* page = m_dialog->GetActivePage();
    ASSERT_NE(page, nullptr);
    QWidget* control = page->GetDlgItem(controlId);
    ASSERT_NE(control, nullptr) << "no control " << controlId << " on page " << page->TemplateId();
    ASSERT_TRUE(control->isVisible()) << "control " << controlId << " is hidden";
    // The click goes through Qt's mouse events at the control's centre, so a disabled control
    // ignores it just as it would a user's click.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void WizardTest::PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_dialog.get();
    QTest::keyClick(target, key);
}

void WizardTest::Screenshot(const std::string& name) {
    // Screenshots are grouped by the language id that PrepareApp stored.
    const QString folder =
        QString::fromStdString(BuildDir() + "/screenshots/" + std::to_string(m_app->m_wLanguage));
    QDir().mkpath(folder);
    // repaint paints at once, so grab captures the current state of the pages.
    m_dialog->repaint();
    const QPixmap picture = m_dialog->grab();
    EXPECT_TRUE(picture.save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
}

}  // namespace zavro::test
