#pragma once
// The wizard in a fresh sandbox, with the desktop's questions answered by the test: message boxes
// are recorded and answered from a queue, the folder browser returns the folders the test chose,
// programs and web pages are recorded. Pages are saved as screenshots as the tests visit them.

#include <gtest/gtest.h>

#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/InstallZAVROApp.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestSandbox.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/StackedPage.h"
#include "wizard/WizardServices.h"

namespace zavro::test {

// The four user-interface languages.
inline constexpr uint32_t kLanguages[] = {1031, 1033, 1040, 1046};

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Prepares the application object as start-up does for the language (fonts, pictures, folders);
    // the update site points at a port nothing listens on unless the test says otherwise.
    void PrepareApp(uint32_t language = 1033);
    // Builds the wizard and shows its start page.
    CInstallZAVRODlg& OpenWizard();

    TStackedPage* Page(uint32_t id) const { return m_dialog->FindPage(id); }
    uint32_t ActivePage() const { return m_dialog->GetActivePageId(); }
    // Clicks the control of the active page (a button or link) as the mouse does.
    void Click(int controlId);
    void PressKey(Qt::Key key);
    // Saves the wizard as it looks now: build/screenshots/<LANGID>/<name>.png.
    void Screenshot(const std::string& name);

    // Points the update-site check at a port that accepts connections (true) or at one that refuses.
    void SetUpdateSiteReachable(bool reachable);

    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<CInstallZAVROApp> m_app;
    std::unique_ptr<CInstallZAVRODlg> m_dialog;

    // What the wizard asked, and the answers it gets (IDYES when the queue is empty).
    std::vector<zavro::wizard::MessageBoxRequest> m_messages;
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_folderChoices;
    std::vector<std::string> m_browseStarts;  // the folder each browser opened in
    std::vector<std::string> m_startedPrograms;
    std::vector<std::string> m_openedAddresses;
    bool m_openAddressesForReal = false;  // also hand the addresses to the desktop's opener

private:
    std::unique_ptr<ScriptedHttpServer> m_listener;  // the update service, when it is reachable
};

// The Qt application of the test program (created on first use).
void EnsureApplication();

}  // namespace zavro::test
