/*
 * The wizard's main window. The constructor fixes its size, window buttons and style sheet.
 * OnInitDialog sets the icon and title, registers the pages in kPageOrder and activates the start
 * page, and DoModal then runs the window modally. StartPageFor turns the app's start-page number
 * into a page id, and CreatePage builds each page by id, all around the same app object.
 */
#include "wizard/InstallZAVRODlg.h"

#include <QIcon>
#include <QPixmap>
#include <stdexcept>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/PageError.h"
#include "wizard/PageFinish.h"
#include "wizard/PageLicense.h"
#include "wizard/PageProgress.h"
#include "wizard/PageRequirements.h"
#include "wizard/PageRestart.h"
#include "wizard/PageUpdate.h"
#include "wizard/PageWelcome.h"
#include "wizard/StackedPage.h"
#include "wizard/WizardStyle.h"

namespace {
// The product code for which the title shows the full product rather than the basic one.
constexpr int32_t kProductCodeFull = 405;

// Registration order: a declining page passes the turn to the one after it.
constexpr uint32_t kPageOrder[] = {
    IDD_PAGE_WELCOME, IDD_PAGE_LICENSE, IDD_PAGE_REQUIREMENTS, IDD_PAGE_PROGRESS,
    IDD_PAGE_RESTART, IDD_PAGE_FINISH,  IDD_PAGE_UPDATE,       IDD_PAGE_ERROR,
};
}  // namespace

CInstallZAVRODlg::CInstallZAVRODlg(CInstallZAVROApp& app, QWidget* parent)
    : TStackedDialog(parent), m_app(app) {
    setObjectName(QStringLiteral("wizard"));
    // The dialog takes exactly a page's size, so the user cannot resize it.
    setFixedSize(TStackedPage::kWidth, TStackedPage::kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setStyleSheet(zavro::wizard::WizardStyleSheet());
}

// Number 0 depends on update mode, 1 to 8 name pages directly, and any other number falls back to
// the welcome page.
uint32_t CInstallZAVRODlg::StartPageFor(int32_t startPage, bool updateMode) {
    switch (startPage) {
        case 0:
            return updateMode ? IDD_PAGE_UPDATE : IDD_PAGE_WELCOME;
        case 1:
            return IDD_PAGE_WELCOME;
        case 2:
            return IDD_PAGE_LICENSE;
        case 3:
            return IDD_PAGE_PROGRESS;
        case 4:
            return IDD_PAGE_RESTART;
        case 5:
            return IDD_PAGE_FINISH;
        case 6:
            return IDD_PAGE_UPDATE;
        case 7:
            return IDD_PAGE_ERROR;
        case 8:
            return IDD_PAGE_REQUIREMENTS;
        default:
            return IDD_PAGE_WELCOME;
    }
}

bool CInstallZAVRODlg::OnInitDialog() {
    // The guard keeps a second call from registering the pages again.
    if (m_bInitialized) return true;
    m_bInitialized = true;

    const QImage icon = zavro::app::RenderPicture(m_app.m_wLanguage, "icon", 1.0);
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    std::string title;
    LoadStringForLanguage(static_cast<uint16_t>(m_app.m_wLanguage),
                          m_app.m_nNewProductCode == kProductCodeFull ? IDS_PRODUCT_FULL : IDS_PRODUCT_BASIC,
                          title);
    // A missing title stops the wizard with std::invalid_argument, while a missing icon only skips
    // setWindowIcon.
    if (title.empty()) throw std::invalid_argument("the wizard's title string is missing");
    setWindowTitle(QString::fromStdString(title));

    for (uint32_t id : kPageOrder) AddPage(id);
    // Pages are registered before the start page is chosen, so every id StartPageFor can return is
    // among those already added.
    SetActivePage(StartPageFor(m_app.m_nStartPage, m_app.m_bUpdateMode));
    return true;
}

int CInstallZAVRODlg::DoModal() {
    OnInitDialog();
    if (HasEnded()) return EndCode();  // a start page may end the wizard before it is shown
    if (!m_app.m_bUpdateMode) {
        // A normal run comes to the front; an update offer does not steal the focus.
        show();
        raise();
        activateWindow();
    } else {
        // This is set before exec shows the window, so the update offer appears without taking the
        // focus.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    return exec();
}

TStackedPage* CInstallZAVRODlg::CreatePage(uint32_t id) {
    switch (id) {
        case IDD_PAGE_WELCOME:
            return new CPageWelcome(m_app);
        case IDD_PAGE_LICENSE:
            return new CPageLicense(m_app);
        case IDD_PAGE_REQUIREMENTS:
            return new CPageRequirements(m_app);
        case IDD_PAGE_PROGRESS:
            return new CPageProgress(m_app);
        case IDD_PAGE_RESTART:
            return new CPageRestart(m_app);
        case IDD_PAGE_FINISH:
            return new CPageFinish(m_app);
        case IDD_PAGE_UPDATE:
            return new CPageUpdate(m_app);
        case IDD_PAGE_ERROR:
            return new CPageError(m_app);
        // Ids outside the eight pages give no page.
        default:
            return nullptr;
    }
}
