#include "wizard/PageProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include "app/InstallProgressSettings.h"
#include "app/InstallZAVROApp.h"
#include "app/RavenringChoiceStore.h"
#include "install/FailureCause.h"
#include "log/ClientLog.h"
#include "service/ServerConnection.h"
#include "strings/StringIds.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/PageError.h"
#include "wizard/TransControl.h"

namespace {
constexpr int IDC_TITLE = 1050;
constexpr int IDC_SECOND_LINE = 1051;
constexpr int IDC_PICTURE = 1052;
constexpr int IDC_PROGRESS = 1053;
constexpr int IDC_STAGE = 1054;
constexpr size_t kFirstSlide = 2;
}  // namespace

CPageProgress::CPageProgress(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_PROGRESS, app) {}

bool CPageProgress::OnInitDialog() {
    TStackedPage::OnInitDialog();
    m_pPicture = AddPicture(IDC_PICTURE, QRect(0, 0, kWidth, 200));
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 228, kWidth - 2 * kMargin, 52));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_SECOND_LINE, QRect(kMargin, 284, kWidth - 2 * kMargin, 24))->hide();
    QLabel* stage = AddStatic(IDC_STAGE, QRect(kMargin, 318, kWidth - 2 * kMargin, 24), false);
    stage->setFont(RegularFont());
    m_pProgress = new QProgressBar(this);
    m_pProgress->setGeometry(kMargin, 350, kWidth - 2 * kMargin, 18);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    RegisterControl(IDC_PROGRESS, m_pProgress);
    auto* hidden = new CButton(this);
    RegisterControl(1, hidden);
    hidden->hide();
    return true;
}

void CPageProgress::OnShowWindow(bool show) {
    ShowBusy(show);
    if (!show) {
        if (m_pStateMachine) m_pStateMachine->Stop();
        return;
    }
    SetStageText(LoadString(App().m_bUpdateMode ? IDS_DOWNLOADING_UPDATE : IDS_DOWNLOADING_SOFTWARE));
    m_nPictureIndex = 0;
    ShowPicture(0);
    // Each showing is a new run from state 0; the previous run's connection goes with it.
    m_pStateMachine.reset();
    m_pStateMachine =
        std::make_unique<CProgressStateMachine>(*this, zavro::app::InstallProgressSettings(App()));
    m_pStateMachine->Start();
}

CPageProgress::~CPageProgress() {
    // The wizard goes away with the page: only the cursor is left to give back.
    if (m_bBusy) QApplication::restoreOverrideCursor();
}

void CPageProgress::ShowBusy(bool busy) {
    if (busy == m_bBusy) return;
    m_bBusy = busy;
    // The wait cursor over the whole wizard while the installation runs.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    // No close box while nothing may interrupt. A wizard on screen keeps its window and only has
    // the box taken off (a widget whose flags change is hidden, and a hidden modal wizard ends).
    TStackedDialog* host = Host();
    if (!host) return;
    if (!host->isVisible())
        host->setWindowFlag(Qt::WindowCloseButtonHint, !busy);
    else if (QWindow* window = host->windowHandle())
        window->setFlag(Qt::WindowCloseButtonHint, !busy);
}

void CPageProgress::NextPicture() {
    ShowPicture((m_nPictureIndex + 1) % kPictureCount);
}

void CPageProgress::PageDone(const ProgressOutcome& outcome) {
    zavro::app::ApplyInstallOutcome(App(), m_pStateMachine->Settings(), outcome);
    auto* error = dynamic_cast<CPageError*>(Host()->FindPage(IDD_PAGE_ERROR));
    if (outcome.nothingToDo && error) {
        if (App().m_nInstalledProductCode != 0) {
            error->SetTexts(LoadString(IDS_GOOD_NEWS), LoadString(IDS_UP_TO_DATE),
                            LoadString(IDS_CHECK_PERIODICALLY));
            error->SetPictureName("finish");
            error->ShowSupportLink(false);
        } else {
            error->SetTexts(LoadString(IDS_THERE_IS_A_PROBLEM), LoadString(IDS_SOFTWARE_NOT_DOWNLOADED),
                            WithLogLocation(LoadString(IDS_TRY_AGAIN_LATER)));
            error->SetPictureName("problem");
            error->ShowSupportLink(true);
        }
        Host()->SetActivePage(IDD_PAGE_ERROR);
    } else if (outcome.errorText.empty()) {
        Host()->SetActivePage(outcome.needRestart ? IDD_PAGE_RESTART : IDD_PAGE_FINISH);
    } else if (error) {
        error->SetTexts(LoadString(IDS_THERE_IS_A_PROBLEM), LoadString(IDS_CANNOT_CONTINUE),
                        WithLogLocation(outcome.errorText));
        error->SetPictureName("problem");
        Host()->SetActivePage(IDD_PAGE_ERROR);
    }
}

std::string CPageProgress::WithLogLocation(const std::string& message) const {
    const std::string log = LogLocationText(static_cast<uint16_t>(App().m_wLanguage));
    return log.empty() ? message : message + "\n\n" + log;
}

void CPageProgress::ShowPicture(int index) {
    if (index < 0 || index >= kPictureCount) return;
    m_nPictureIndex = index;
    App().WaitForPagePictures();
    m_pPicture->hide();
    SetPicture(m_pPicture, App().m_bmpPages[kFirstSlide + static_cast<size_t>(index)]);
    m_pPicture->show();
}

void CPageProgress::SetStageText(const std::string& text) {
    // A string that cannot be found leaves the text as it was.
    if (!text.empty()) SetDlgItemText(IDC_STAGE, text);
}

void CPageProgress::SetProgress(int percent) {
    m_pProgress->setValue(std::clamp(percent, 0, 100));
}

std::string CPageProgress::EnableRavenring(bool enable) {
    // Through the connection of the installation when there was one; after a restart the wizard
    // opens on the finish page and nothing in this process has connected yet.
    if (!CServerConnectionInstance::Current())
        m_pConnectionInstance = std::make_unique<CServerConnectionInstance>();
    return zavro::app::SaveRavenringChoice(App(), enable);
}
