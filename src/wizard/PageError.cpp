/*
 * Shows a problem, or the good news of an update with nothing to do, and routes onward when
 * closed. The progress page fills the title, lines, picture and support link through SetTexts,
 * SetPictureName and ShowSupportLink before activating this page. OnSetActive falls back to the
 * template's message only when none was set. Closing, by the button or by cancel, leads to the
 * restart page, then the finish page, or else ends the wizard.
 */
#include "wizard/PageError.h"

#include <QLabel>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "strings/StringIds.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"

namespace {
constexpr int IDC_TITLE = 1120;
constexpr int IDC_FIRST_LINE = 1119;
constexpr int IDC_PICTURE = 1123;
constexpr int IDC_MESSAGE = 1124;
constexpr int IDC_HIDDEN = 1121;
constexpr int IDC_SUPPORT = 1122;
constexpr int kColumnLeft = 240;
}  // namespace

CPageError::CPageError(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_ERROR, app) {}

bool CPageError::OnInitDialog() {
    TStackedPage::OnInitDialog();
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 26, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_FIRST_LINE, QRect(kMargin, 62, kWidth - 2 * kMargin, 46));
    SetPictureWhenShown(AddPicture(IDC_PICTURE, QRect(kMargin, 126, 170, 170)), "problem");
    AddStatic(IDC_MESSAGE, QRect(kColumnLeft, 126, kWidth - kMargin - kColumnLeft, 320));
    // Created so the control exists, but hidden at once.
    AddStatic(IDC_HIDDEN, QRect(kMargin, 310, 170, 40))->hide();

    CHyperlink* support = AddLink(IDC_SUPPORT, QPoint(kMargin, kFooterTop + 10));
    support->SetURLPrefix("");
    support->SetURL(LoadString(IDS_SUPPORT_ADDRESS));

    auto* close = new CButton(this, CButton::Kind::Primary);
    // Registered as id 1, the id that OnSetActive gives focus to.
    RegisterControl(1, close);
    close->setFont(RegularFont());
    PlaceFooterButtons({close});
    connect(close, &QAbstractButton::clicked, this, &CPageError::OnOK);
    setTabOrder(close, support);
    return true;
}

bool CPageError::OnSetActive() {
    // The template's own text, in the page's language, stands until the progress page puts a
    // message there.
    if (GetDlgItemText(IDC_MESSAGE).empty()) SetDlgItemText(IDC_MESSAGE, TemplateText(IDC_MESSAGE));
    GetDlgItem(1)->setFocus();
    return true;
}

void CPageError::OnOK() {
    // Restart comes before finish: when both flags are set, the restart page is next. With neither
    // flag set, the wizard ends with 0.
    if (App().m_bRestartRequired) {
        Host()->SetActivePage(IDD_PAGE_RESTART);
    } else if (App().m_bInstallSucceeded) {
        Host()->SetActivePage(IDD_PAGE_FINISH);
    } else {
        EndHost(0);
    }
}

void CPageError::SetTexts(const std::string& title, const std::string& firstLine,
                          const std::string& message) {
    SetDlgItemText(IDC_TITLE, title);
    SetDlgItemText(IDC_FIRST_LINE, firstLine);
    SetDlgItemText(IDC_MESSAGE, message);
}

void CPageError::ShowSupportLink(bool show) {
    GetDlgItem(IDC_SUPPORT)->setVisible(show);
}

void CPageError::SetPictureName(const std::string& name) {
    SetPicture(Item<QLabel>(IDC_PICTURE), zavro::app::RenderPicture(App().m_wLanguage, name));
}
