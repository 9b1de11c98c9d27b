/*
 * Ends the wizard: it confirms the installation or update, offers the Ravenring choice outside
 * update mode, and launches the installed product's user interface. Each activation looks the
 * program up in the registry. When there is none, or launching is turned off, the button becomes
 * Close. The button's handler first stores the checkbox through the progress page, which holds the
 * service connection. It then starts the program and ends the wizard with 0, whatever happened.
 */
#include "wizard/PageFinish.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "log/ClientLog.h"
#include "platform/Registry.h"
#include "strings/StringIds.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/PageProgress.h"
#include "wizard/PopupRavenring.h"
#include "wizard/TransControl.h"
#include "wizard/WizardServices.h"

namespace {
constexpr int IDC_TITLE = 1070;
constexpr int IDC_TEXT = 1071;
constexpr int IDC_PICTURE = 1072;
constexpr int IDC_JOIN = 1073;
constexpr int IDC_JOIN_TEXT = 1074;
constexpr int IDC_EXPLORE = 1077;
constexpr int IDC_INFORMATION = 1078;
constexpr const char* kProductKey = "SOFTWARE\\VODUZad";
constexpr const char* kInstallDirValue = "INSTALLDIR";
constexpr const char* kUserInterfaceProgram = "tqamui";
constexpr int kColumnLeft = 240;
}  // namespace

CPageFinish::CPageFinish(CInstallZAVROApp& app) : TStackedPage(IDD_PAGE_FINISH, app) {}

bool CPageFinish::OnInitDialog() {
    TStackedPage::OnInitDialog();
    const bool update = App().m_bUpdateMode;
    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 26, kWidth - 2 * kMargin, 28));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());
    AddStatic(IDC_TEXT, QRect(kMargin, 62, kWidth - 2 * kMargin, 46));
    // The text is chosen once, at creation, from the update flag as it stands then.
    SetDlgItemText(IDC_TEXT, LoadString(update ? IDS_UPDATED : IDS_INSTALLED));
    SetPictureWhenShown(AddPicture(IDC_PICTURE, QRect(kMargin, 126, 170, 170)), "finish");

    auto* join = new CTransControl<QCheckBox>(this);
    join->setGeometry(kColumnLeft, 140, kWidth - kMargin - kColumnLeft, 28);
    RegisterControl(IDC_JOIN, join);
    // Joining is on unless the user clears the box.
    join->setChecked(true);
    QLabel* joinText =
        AddStatic(IDC_JOIN_TEXT, QRect(kColumnLeft + 26, 172, kWidth - kMargin - kColumnLeft - 26, 64));
    joinText->setFont(SmallFont());
    CHyperlink* information = AddLink(IDC_INFORMATION, QPoint(kColumnLeft + 26, 246));
    information->setFont(SmallFont());
    information->SizeToContent();
    connect(information, &QAbstractButton::clicked, this, &CPageFinish::OnRavenringInformation);
    if (!OffersRavenring()) {
        join->hide();
        joinText->hide();
        information->hide();
    }

    auto* explore = new CTransControl<CButton>(this, CButton::Kind::Primary);
    RegisterControl(IDC_EXPLORE, explore);
    explore->setFont(RegularFont());
    PlaceFooterButtons({explore});
    connect(explore, &QAbstractButton::clicked, this, &CPageFinish::OnExplore);
    setTabOrder(explore, join);
    setTabOrder(join, information);
    return false;
}

std::string CPageFinish::FindProductUserInterface() {
    using namespace zavro::platform;
    RegistryKey key;
    std::string folder;
    // A non-zero result from either registry call, or an empty value, means there is nothing to
    // start.
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, key) != 0 ||
        key.QueryString(kInstallDirValue, folder) != 0 || folder.empty()) {
        return {};
    }
    const std::string program = folder + "/" + kUserInterfaceProgram;
    // Only an existing regular file counts. An install folder D gives D/ followed by the program
    // name; a directory or a missing entry gives an empty string.
    return QFileInfo(QString::fromStdString(program)).isFile() ? program : std::string();
}

bool CPageFinish::OnSetActive() {
    // The end of the installation comes to the front (changing the window's flags while it is shown
    // would close the modal loop, so the window is raised instead).
    Host()->raise();
    Host()->activateWindow();
    // Looked up anew on each activation, so both the button caption and OnExplore use the latest
    // result.
    m_strProgram = FindProductUserInterface();
    if (App().m_bNoLaunch || m_strProgram.empty()) SetDlgItemText(IDC_EXPLORE, LoadString(IDS_CLOSE));
    // Laid out again because the caption may have just changed.
    PlaceFooterButtons({GetDlgItem(IDC_EXPLORE)});
    GetDlgItem(IDC_EXPLORE)->setFocus();
    return true;
}

bool CPageFinish::OffersRavenring() const {
    // An update keeps the choice the user made when the product was installed.
    return !App().m_bUpdateMode;
}

void CPageFinish::OnExplore() {
    auto* progress = dynamic_cast<CPageProgress*>(Host()->FindPage(IDD_PAGE_PROGRESS));
    if (progress && OffersRavenring()) {
        // The box is read only when it is offered, so in update mode the stored choice is left
        // alone.
        const std::string problem = progress->EnableRavenring(Item<QCheckBox>(IDC_JOIN)->isChecked());
        if (!problem.empty()) {
            zavro::wizard::ShowMessage(this, problem, zavro::wizard::MessageBoxButtons::Ok,
                                       zavro::wizard::MessageBoxIcon::Exclamation);
        }
    }
    if (!App().m_bNoLaunch && !m_strProgram.empty()) {
        // The program's folder, taken from its absolute path, is passed along with the program.
        const std::string folder =
            QFileInfo(QString::fromStdString(m_strProgram)).absolutePath().toStdString();
        if (const uint32_t error = zavro::wizard::Services().startProgram(m_strProgram, folder); error != 0) {
            // A failed start is only logged; the wizard still closes.
            ClientLogError(error, LOG_LEVEL_ERROR, "InstallZAVRO", "CPageFinish::OnExplore",
                           "Could not start %s.", m_strProgram.c_str());
        }
    }
    // Reached whether or not saving the choice or starting the program succeeded.
    EndHost(0);
}

void CPageFinish::OnOK() {
    EndHost(0);
}

void CPageFinish::OnRavenringInformation() {
    CPopupRavenring popup(App(), this);
    // Runs modally and returns when the popup closes, leaving the page as it was.
    popup.exec();
}
