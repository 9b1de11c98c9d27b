/*
 * Works out, before installing, what the user must be told, and shows one notice per activation.
 * OnInitDialog starts a background check that the update site can be reached. The first
 * OnSetActive folds that answer into the application's reachability flag. Each activation asks
 * NextNotice which notice is due, fills the texts from ComposeNotice, then clears the flag behind
 * that notice so the activation that Next triggers moves on. Cancel and Close end the wizard with
 * 0.
 */
#include "wizard/PageRequirements.h"

#include <QApplication>
#include <QLabel>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "http/InternetProxySettings.h"
#include "install/UpdateServiceAddress.h"
#include "log/ClientLog.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/ShellHelper.h"
#include "wizard/TransControl.h"

namespace {
constexpr int IDC_TITLE = 1129;
constexpr int IDC_FIRST_LINE = 1130;
constexpr int IDC_MAIN_TEXT = 1127;
constexpr int IDC_PICTURE = 1128;
constexpr int IDC_CLOSING_LINE = 1132;
constexpr int IDC_SUPPORT = 1122;
constexpr int IDC_CLOSE = 1131;
constexpr int32_t kProductCodeFull = 405;

constexpr int kColumnLeft = 250;

// Copies the application's proxy settings into the form the connection check takes.
InternetProxySettings ProxyOf(const CInstallZAVROApp& app) {
    InternetProxySettings proxy;
    proxy.Enabled = app.m_bProxyServerGiven;
    proxy.Address = app.m_strProxyServer;
    proxy.Port = app.m_strProxyPort;
    return proxy;
}
}  // namespace

CPageRequirements::CPageRequirements(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_REQUIREMENTS, app) {}

CPageRequirements::~CPageRequirements() {
    // A check still running finishes within its time-out.
    if (m_internetCheck.valid()) m_internetCheck.wait();
}

bool CPageRequirements::OnInitDialog() {
    TStackedPage::OnInitDialog();
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 26, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_FIRST_LINE, QRect(kMargin, 62, kWidth - 2 * kMargin, 46));
    QLabel* picture = AddPicture(IDC_PICTURE, QRect(kMargin, 118, 184, 184));
    SetPictureWhenShown(picture, "problem");
    AddStatic(IDC_MAIN_TEXT, QRect(kColumnLeft, 118, kWidth - kMargin - kColumnLeft, 290));
    AddStatic(IDC_CLOSING_LINE, QRect(kMargin, 404, kWidth - 2 * kMargin, 50));

    CHyperlink* support = AddLink(IDC_SUPPORT, QPoint(kMargin, kFooterTop + 10));
    support->SetURLPrefix("");
    support->SetURL(LoadString(IDS_SUPPORT_ADDRESS));

    auto* cancel = new CButton(this);
    RegisterControl(2, cancel);
    auto* next = new CButton(this, CButton::Kind::Primary);
    RegisterControl(1, next);
    next->setFont(RegularFont());
    auto* close = new CButton(this, CButton::Kind::Primary);
    RegisterControl(IDC_CLOSE, close);
    close->hide();
    PlaceFooterButtons({cancel, next});
    connect(cancel, &QAbstractButton::clicked, this, &CPageRequirements::OnCancel);
    connect(next, &QAbstractButton::clicked, this, &CPageRequirements::OnOK);
    connect(close, &QAbstractButton::clicked, this, &CPageRequirements::OnCancel);

    // The update site is checked while the user reads the first pages; the first activation of
    // this page takes the answer.
    m_internetCheck =
        std::async(std::launch::async, [address = UpdateServiceAddress(), proxy = ProxyOf(App())] {
            return CTQShellHelper::IsInternetAccessible(address, proxy);
        });
    return true;
}

void CPageRequirements::ApplyInternetCheck() {
    if (!m_internetCheck.valid()) return;
    // A zero-length wait tests readiness without blocking. Only an unfinished check shows the wait
    // cursor while the page blocks.
    if (m_internetCheck.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_internetCheck.wait();
        QApplication::restoreOverrideCursor();
    }
    // get() can be called once and leaves the future invalid, so later activations return at the
    // top. Only a failed check changes the flag; success leaves it as it was.
    if (!m_internetCheck.get()) App().m_bInternetReachable = false;
}

bool CPageRequirements::OnSetActive() {
    using namespace zavro::wizard;
    ApplyInternetCheck();
    CInstallZAVROApp& app = App();
    const Notice notice =
        NextNotice({app.m_bDowngrade, app.m_bUpgrade, app.m_bIncompatiblesFound, app.m_bInternetReachable});
    // Returning false declines the page when no notice is due.
    if (notice == Notice::None) return false;

    // Rendered once, on first need, and kept. A failed render leaves the picture control
    // untouched.
    if (m_noticePicture.isNull()) m_noticePicture = zavro::app::RenderPicture(app.m_wLanguage, "notice");
    if (!m_noticePicture.isNull()) SetPicture(Item<QLabel>(IDC_PICTURE), m_noticePicture);

    const NoticeTexts texts = ComposeNotice(
        notice, [this](uint32_t id) { return LoadString(id); }, app.m_nInstalledProductCode,
        app.m_nNewProductCode, app.m_lstIncompatibles);
    SetDlgItemText(IDC_TITLE, texts.title);
    SetDlgItemText(IDC_FIRST_LINE, texts.firstLine);
    SetDlgItemText(IDC_MAIN_TEXT, texts.mainText);
    SetDlgItemText(IDC_CLOSING_LINE, texts.closingLine);

    switch (notice) {
        case Notice::Upgrade:
            // Clearing the flag behind the notice shown is what lets the following activation move
            // past it.
            app.m_bUpgrade = false;
            if (app.m_nNewProductCode == kProductCodeFull)
                LoadStringForLanguage(0, IDS_DEFAULT_VERSION, app.m_strVersion);
            break;
        case Notice::Incompatibles: {
            // What the user was told to remove, for whoever reads the log after a support call.
            std::string names;
            for (const std::string& name : app.m_lstIncompatibles)
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CPageRequirements::OnSetActive",
                      "Named the interfering programs: %s.", names.c_str());
            app.m_bIncompatiblesFound = false;
            break;
        }
        case Notice::NoInternet:
            // Setting the flag back to true removes this notice's reason for the rest of the run.
            app.m_bInternetReachable = true;
            break;
        default:
            break;
    }

    // A close-only notice shows just Close. Otherwise Cancel (id 2) and Next (id 1) are shown and
    // laid out together.
    GetDlgItem(IDC_CLOSE)->setVisible(texts.closeOnly);
    GetDlgItem(2)->setVisible(!texts.closeOnly);
    GetDlgItem(1)->setVisible(!texts.closeOnly);
    if (texts.closeOnly) {
        PlaceFooterButtons({GetDlgItem(IDC_CLOSE)});
    } else {
        PlaceFooterButtons({GetDlgItem(2), GetDlgItem(1)});
    }
    (texts.closeOnly ? GetDlgItem(IDC_CLOSE) : GetDlgItem(1))->setFocus();
    // Kept for ShownNotice.
    m_shown = notice;
    return true;
}

void CPageRequirements::OnOK() {
    // Activating this same page again runs OnSetActive for the next notice, or lets the wizard
    // move on when none is left.
    Host()->SetActivePage(IDD_PAGE_REQUIREMENTS);
}

void CPageRequirements::OnCancel() {
    EndHost(0);
}
