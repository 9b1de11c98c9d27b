#pragma once
// CPageProgress: the page on which the installation runs (install/ProgressStateMachine.h walks
// it). It shows a title, the current stage, a progress bar and a slideshow of six pictures, and
// at the end hands over to the restart, finish or error page. The user cannot leave it: its
// QueryCancel answers false, so Escape and the close box do nothing while it is shown.

#include <memory>
#include <string>

#include "install/ProgressStateMachine.h"
#include "wizard/StackedPage.h"

class QLabel;
class QProgressBar;
class CServerConnectionInstance;

class CPageProgress : public TStackedPage, public IProgressView {
    Q_OBJECT
public:
    explicit CPageProgress(CInstallZAVROApp& app);
    ~CPageProgress() override;

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnShowWindow(bool show) override;
    bool QueryCancel() override { return false; }

    // Shows slideshow picture index (0 to 5, from the application's page pictures).
    void ShowPicture(int index);
    void SetStageText(const std::string& text) override;
    void SetProgress(int percent) override;
    void NextPicture() override;
    void PageDone(const ProgressOutcome& outcome) override;

    // The user's choice on community threat sharing, taken from the finish page and stored in the
    // installed product (through an elevated copy when this process has no administrator rights).
    // Connects to the product service first when no installation of this process did (the wizard
    // continued after a restart). Empty when it was stored, else what to tell the user.
    std::string EnableRavenring(bool enable);

    static constexpr int kPictureCount = 6;

private:
    // While the installation runs: the wait cursor, and no close box on the wizard.
    void ShowBusy(bool busy);
    // The message with the line naming the log under it.
    std::string WithLogLocation(const std::string& message) const;

    QLabel* m_pPicture = nullptr;
    bool m_bBusy = false;
    QProgressBar* m_pProgress = nullptr;
    int m_nPictureIndex = 0;
    std::unique_ptr<CProgressStateMachine> m_pStateMachine;
    // The connection made for the finish page when the installation left none; kept until the
    // wizard ends.
    std::unique_ptr<CServerConnectionInstance> m_pConnectionInstance;
};
