/*
 * Runs the update prompt: it shows the offer, polls the shared prompt state while visible, and
 * turns the answer into a reminder, a move to the license page or an elevated relaunch.
 * OnSetActive marks the prompt shown and starts the timer. OnTimer, OnAskMeLater and OnOK each
 * re-test the prompt with IsPromptShown, which also refreshes m_promptKey. They close the page as
 * cancelled once the prompt is no longer shown. Each of these three stops the timer before it
 * closes the page or moves on.
 */
#include "wizard/PageUpdate.h"

#include <QLabel>
#include <QStyle>

#include "app/ElevationFailure.h"
#include "app/InstallZAVROApp.h"
#include "app/ReminderKey.h"
#include "platform/Elevation.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"
#include "wizard/WizardServices.h"

namespace {
constexpr int IDC_TITLE = 1104;
constexpr int IDC_TEXT = 1105;
constexpr int IDC_PICTURE = 1106;
constexpr int IDC_CHOICE = 1107;
constexpr int IDC_LATER = 1126;
constexpr int IDC_MORE = 1108;
constexpr int kEndRelaunched = 1019;
constexpr int32_t kStartOnLicense = 2;
}  // namespace

CPageUpdate::CPageUpdate(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_UPDATE, app) {
    // Fires every 15 seconds once OnSetActive has started it.
    m_timer.setInterval(kPollPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CPageUpdate::OnTimer);
}

bool CPageUpdate::OnInitDialog() {
    TStackedPage::OnInitDialog();
    QLabel* picture = AddPicture(IDC_PICTURE, QRect(0, 0, kWidth, 200));
    picture->hide();
    SetPicture(picture, App().m_bmpPages[1]);
    picture->show();
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 224, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_TEXT, QRect(kMargin, 260, kWidth - 2 * kMargin, 92));
    // The template breaks this text where its narrower column ended ("new \n"); here the words flow.
    std::string text = TemplateText(IDC_TEXT);
    // Each " \n" keeps its space and loses the break, so "new \nversion" becomes "new version".
    // The next search starts just after the kept space.
    for (size_t at = text.find(" \n"); at != std::string::npos; at = text.find(" \n", at + 1))
        text.erase(at + 1, 1);
    SetDlgItemText(IDC_TEXT, text);
    AddStatic(IDC_CHOICE, QRect(kMargin, 360, kWidth - 2 * kMargin, 50));

    CHyperlink* more = AddLink(IDC_MORE, QPoint(kMargin, kFooterTop + 10));
    more->SetURLPrefix("");
    more->SetURL(LoadString(IDS_UPDATE_INFORMATION));

    auto* later = new CButton(this);
    RegisterControl(IDC_LATER, later);
    auto* now = new CButton(this, CButton::Kind::Primary);
    // Registered as control 1 so that OnSetActive can focus it through GetDlgItem(1).
    RegisterControl(1, now);
    now->setFont(RegularFont());
    // Administrator rights are asked for when the update starts, as the shield on the button tells.
    if (!zavro::platform::IsProcessElevated()) now->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    PlaceFooterButtons({later, now});
    connect(later, &QAbstractButton::clicked, this, &CPageUpdate::OnAskMeLater);
    connect(now, &QAbstractButton::clicked, this, &CPageUpdate::OnOK);
    // Tab runs from Update Now to Ask Me Later, then to the information link.
    setTabOrder(now, later);
    setTabOrder(later, more);
    return true;
}

bool CPageUpdate::OnSetActive() {
    // While snoozing, the prompt is not marked shown and the timer never starts; the page only
    // closes with IDCANCEL.
    if (zavro::app::IsSnoozing()) {
        // Posted, so the wizard closes once its loop runs.
        QMetaObject::invokeMethod(
            this, [this] { EndHost(zavro::wizard::IDCANCEL); }, Qt::QueuedConnection);
        return true;
    }
    // The prompt is marked shown before polling starts, so each later poll can detect when it was
    // answered elsewhere.
    zavro::app::MarkPromptShown();
    m_timer.start();
    GetDlgItem(1)->setFocus();
    return true;
}

void CPageUpdate::OnTimer() {
    // This test also reopens m_promptKey, which the answers write through. A false result means
    // the prompt was answered elsewhere, so the page closes without answering.
    if (!zavro::app::IsPromptShown(&m_promptKey)) {
        m_timer.stop();
        EndHost(zavro::wizard::IDCANCEL);
    }
}

void CPageUpdate::OnAskMeLater() {
    m_timer.stop();
    // A reminder is recorded only while the prompt is still marked shown; otherwise the page just
    // closes as cancelled.
    if (zavro::app::IsPromptShown(&m_promptKey)) {
        App().m_bUpdateMode = false;
        // The postponement is the same in every language.
        std::string minutes;
        LoadStringForLanguage(0, IDS_REMIND_MINUTES, minutes);
        App().m_tRemindTime = zavro::app::RemindLater(minutes);
    }
    EndHost(zavro::wizard::IDCANCEL);
}

void CPageUpdate::OnOK() {
    m_timer.stop();
    // Re-tested after the timer is stopped, so no poll can close the page mid-answer; it also
    // refreshes m_promptKey, which UpdateNow needs.
    if (!zavro::app::IsPromptShown(&m_promptKey)) {
        EndHost(zavro::wizard::IDCANCEL);
        return;
    }
    zavro::app::UpdateNow(m_promptKey);
    // A process that already has administrator rights goes straight on to the license page.
    if (zavro::platform::IsProcessElevated()) {
        Host()->SetActivePage(IDD_PAGE_LICENSE);
        return;
    }
    // The elevated copy starts on the license page; a refused relaunch says why and leaves this
    // page open.
    App().m_nStartPage = kStartOnLicense;
    zavro::app::ElevationFailure failure;
    // A successful relaunch ends the host with kEndRelaunched. A failure fills failure.text, which
    // is shown below.
    if (App().RelaunchWithElevation({}, &failure)) {
        EndHost(kEndRelaunched);
        return;
    }
    zavro::wizard::ShowMessage(this, failure.text, zavro::wizard::MessageBoxButtons::Ok,
                               zavro::wizard::MessageBoxIcon::Exclamation);
}
