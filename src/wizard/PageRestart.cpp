/*
 * Builds the restart page and carries out its two choices. The restart button and the later link
 * both write the logon entry through WriteRestartContinuation, then end the host with kEndRestart.
 * Only the restart button also asks the system to restart the machine. If the restart is refused,
 * the user sees RestartFailureText, which joins the page's failure text to the system's
 * description of the code, and the host is closed anyway.
 */
#include "wizard/PageRestart.h"

#include <QLabel>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "app/RestartContinuation.h"
#include "platform/LastError.h"
#include "platform/MachineRestart.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"
#include "wizard/WizardServices.h"

namespace {
constexpr int IDC_TITLE = 1055;
constexpr int IDC_TEXT = 1056;
constexpr int IDC_PICTURE = 1058;
constexpr int IDC_NOTE = 1059;
constexpr int IDC_ADVICE = 1057;
constexpr int IDC_RESTART = 1060;
constexpr int IDC_LATER = 1061;
constexpr int kEndRestart = 1;
constexpr int kColumnLeft = 240;

// The system's text for an error, without its line break; a code without a text is named by number
// in the unknownFormat text of the page's language (its %s: the code in hexadecimal).
std::string ErrorText(uint32_t error, const std::string& unknownFormat) {
    std::string text = zavro::platform::FormatSystemMessage(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) {
        char hex[16];
        // For example, error 0x80070005 gives "80070005": uppercase hexadecimal with no prefix or
        // padding. The 16 bytes hold the eight digits of any 32-bit code.
        std::snprintf(hex, sizeof hex, "%X", error);
        text = zavro::strings::FillPlaceholders(unknownFormat, {hex});
    }
    return text;
}
}  // namespace

CPageRestart::CPageRestart(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_RESTART, app) {}

bool CPageRestart::OnInitDialog() {
    TStackedPage::OnInitDialog();
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 26, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_TEXT, QRect(kMargin, 62, kWidth - 2 * kMargin, 46));
    // The body text depends on whether this run is an update or a first installation.
    SetDlgItemText(IDC_TEXT, LoadString(App().m_bUpdateMode ? IDS_RESTART_UPDATE : IDS_RESTART_INSTALL));
    SetPictureWhenShown(AddPicture(IDC_PICTURE, QRect(kMargin, 126, 170, 170)), "restart");
    AddStatic(IDC_NOTE, QRect(kColumnLeft, 136, kWidth - kMargin - kColumnLeft, 50))->setFont(TitleFont());
    AddStatic(IDC_ADVICE, QRect(kColumnLeft, 200, kWidth - kMargin - kColumnLeft, 72));

    CHyperlink* later = AddLink(IDC_LATER, QPoint(kMargin, kFooterTop + 10));
    connect(later, &QAbstractButton::clicked, this, &CPageRestart::OnRestartLater);
    // The restart button is built by hand so it can be the primary kind. Registering it under
    // IDC_RESTART lets OnShowWindow reach it with GetDlgItem.
    auto* restart = new CTransControl<CButton>(this, CButton::Kind::Primary);
    RegisterControl(IDC_RESTART, restart);
    restart->setFont(RegularFont());
    PlaceFooterButtons({restart});
    connect(restart, &QAbstractButton::clicked, this, &CPageRestart::OnRestart);
    // Tab moves from the restart button to the later link.
    setTabOrder(restart, later);
    return true;
}

void CPageRestart::OnShowWindow(bool show) {
    // Leaving is only possible through the page's own choices (its QueryCancel refuses the rest).
    if (show) GetDlgItem(IDC_RESTART)->setFocus();
}

bool CPageRestart::WriteRestartContinuation() {
    return zavro::app::WriteRestartContinuation(App().m_strProgramPath, App().m_bUpdateMode,
                                                LoadString(IDS_APP_TITLE));
}

void CPageRestart::OnRestart() {
    // If the logon entry cannot be written, the page stays open and no restart is attempted.
    if (!WriteRestartContinuation()) return;
    if (const uint32_t error = zavro::platform::RestartMachine(); error != 0) {
        zavro::wizard::ShowMessage(this, RestartFailureText(error), zavro::wizard::MessageBoxButtons::Ok,
                                   zavro::wizard::MessageBoxIcon::Exclamation);
    }
    // This is reached after a started restart and also after a refused one, once the message has
    // been shown.
    EndHost(kEndRestart);
}

std::string CPageRestart::RestartFailureText(uint32_t error) const {
    // The failure text goes directly in front of the error description, with nothing added between
    // them.
    return LoadString(IDS_RESTART_FAILED) + ErrorText(error, LoadString(IDS_UNKNOWN_ERROR));
}

void CPageRestart::OnRestartLater() {
    // The result is ignored here, so the page closes even when the entry could not be written.
    WriteRestartContinuation();
    EndHost(kEndRestart);
}
