#include "wizard/PageProgress.h"

#include <QLabel>
#include <QProgressBar>

#include "app/InstallZAVROApp.h"
#include "log/ClientLog.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"

namespace {
constexpr int IDC_TITLE = 1050;
constexpr int IDC_SECOND_LINE = 1051;
constexpr int IDC_PICTURE = 1052;
constexpr int IDC_PROGRESS = 1053;
constexpr int IDC_STAGE = 1054;
constexpr uint32_t IDS_DOWNLOADING_SOFTWARE = 150;
constexpr uint32_t IDS_DOWNLOADING_UPDATE = 156;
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
    if (!show) return;
    SetStageText(LoadString(App().m_bUpdateMode ? IDS_DOWNLOADING_UPDATE : IDS_DOWNLOADING_SOFTWARE));
    m_nPictureIndex = 0;
    ShowPicture(0);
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

void CPageProgress::EnableRavenring(bool enable) {
    m_bRavenringWanted = enable;
    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CPageProgress::EnableRavenring",
              "Ravenring participation: %s", enable ? "on" : "off");
}
