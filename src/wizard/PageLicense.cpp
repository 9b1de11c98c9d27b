/*
 * Shows the licence agreement in an embedded browser, reloaded from the program's resources on
 * every activation. The page also offers a print link and an accept button that moves on to the
 * requirements page.
 */
#include "wizard/PageLicense.h"

#include <QFile>
#include <QLabel>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"
#include "wizard/WebBrowser.h"

namespace {
constexpr int IDC_TITLE = 1030;
constexpr int IDC_TEXT = 1031;
constexpr int IDC_BROWSER = 1032;
constexpr int IDC_PRINT = 1035;
}  // namespace

CPageLicense::CPageLicense(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_LICENSE, app) {}

std::string CPageLicense::AgreementAddress(uint32_t language) {
    // Called first so the bundled resources are present for the existence check below.
    zavro::app::InitializeUiResources();
    // Language 12 gives qrc:/license/12.html when that resource exists; otherwise the English 1033
    // file is used.
    if (QFile::exists(QStringLiteral(":/license/%1.html").arg(language))) {
        return "qrc:/license/" + std::to_string(language) + ".html";
    }
    return "qrc:/license/1033.html";
}

bool CPageLicense::OnInitDialog() {
    TStackedPage::OnInitDialog();
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 26, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_TEXT, QRect(kMargin, 58, kWidth - 2 * kMargin, 46));

    m_pBrowser = new CWebBrowser2(this);
    m_pBrowser->setGeometry(kMargin, 106, kWidth - 2 * kMargin, 340);
    RegisterControl(IDC_BROWSER, m_pBrowser);

    CHyperlink* print = AddLink(IDC_PRINT, QPoint(kMargin, kFooterTop + 10));
    connect(print, &QAbstractButton::clicked, this, &CPageLicense::OnPrint);

    auto* accept = new CTransControl<CButton>(this, CButton::Kind::Primary);
    RegisterControl(1, accept);
    accept->setFont(RegularFont());
    PlaceFooterButtons({accept});
    connect(accept, &QAbstractButton::clicked, this, &CPageLicense::OnOK);
    // Tab moves from the agreement to Accept, then to the print link.
    setTabOrder(m_pBrowser, accept);
    setTabOrder(accept, print);
    return true;
}

bool CPageLicense::OnSetActive() {
    // Every activation shows the agreement from its start.
    m_pBrowser->Navigate(AgreementAddress(App().m_wLanguage));
    m_pBrowser->setFocus();
    return true;
}

void CPageLicense::OnOK() {
    // Accepting never ends the wizard here; the requirements page decides what follows.
    Host()->SetActivePage(IDD_PAGE_REQUIREMENTS);
}

void CPageLicense::OnPrint() {
    m_pBrowser->Print();
}
