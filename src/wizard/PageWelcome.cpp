/*
 * Builds the welcome page and manages its installation folder. The folder box starts with the
 * app's installation folder. OnBrowse lets the user pick a folder, joins the subfolder string to
 * it, checks the result through m_folderSystem and puts it in the box; OnRevert puts the default
 * folder back. Nothing reaches the app until _CommitChanges, which both the accept button and the
 * license link run first. It checks the box's folder, stores it and moves to the requirements or
 * license page, or on refusal tells the user and restores the default.
 */
#include "wizard/PageWelcome.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTextLayout>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "log/ClientLog.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/Hyperlink.h"
#include "wizard/InstallZAVRODlg.h"
#include "wizard/TransControl.h"
#include "wizard/WizardServices.h"

namespace {
constexpr int IDC_TITLE = 1001;
constexpr int IDC_PICTURE = 1003;
constexpr int IDC_TERMS = 1118;
constexpr int IDC_LICENSE_LINK = 1116;
constexpr int IDC_BROWSE = 1016;
constexpr int IDC_FOLDER = 1017;
constexpr int IDC_REVERT = 1018;
constexpr int IDC_CHANGE_LINK = 1019;
constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kCommitContext = "CPageWelcome::_CommitChanges";

constexpr int kFolderRow = 414;
constexpr int kTermsTop = 248;
constexpr int kIconSize = 22;

// Makes a square 22-pixel button; a null picture leaves it without an icon.
CButton* MakeIconButton(QWidget* parent, const QImage& picture) {
    auto* button = new CButton(parent);
    button->setObjectName(QStringLiteral("icon"));
    button->setFixedSize(kIconSize, kIconSize);
    if (!picture.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(picture)));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}
}  // namespace

CPageWelcome::CPageWelcome(CInstallZAVROApp& app)
    : TStackedPage(IDD_PAGE_WELCOME, app), m_folderSystem(zavro::wizard::RealFolderSystem()) {}

bool CPageWelcome::OnInitDialog() {
    TStackedPage::OnInitDialog();
    CInstallZAVROApp& app = App();

    QLabel* picture = AddPicture(IDC_PICTURE, QRect(0, 0, kWidth, 150));
    SetPicture(picture, app.m_bmpPages[0]);

    QLabel* title = AddStatic(IDC_TITLE, QRect(kMargin, 176, kWidth - 2 * kMargin, 52));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont());

    // The terms sentence runs on into its link: the link follows the sentence's last line when it
    // fits there, else it starts the next line.
    const int textWidth = kWidth - 2 * kMargin;
    QLabel* terms = AddStatic(IDC_TERMS, QRect(kMargin, kTermsTop, textWidth, 48));
    CHyperlink* license = AddLink(IDC_LICENSE_LINK, QPoint(kMargin, kTermsTop));
    // Lays the terms text out at the label's width to learn how many lines it takes and how wide
    // its last line is.
    QTextLayout layout(terms->text(), terms->font());
    layout.beginLayout();
    int lines = 0;
    qreal lastLineWidth = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        lastLineWidth = line.naturalTextWidth();
        ++lines;
    }
    layout.endLayout();
    const int lineHeight = terms->fontMetrics().lineSpacing();
    // For example, three lines with 17-pixel spacing make the label 53 pixels high. A text that
    // yields no lines still gets the height of one.
    terms->setFixedHeight(std::max(1, lines) * lineHeight + 2);
    // The link's width includes CHyperlink::kMargin on each side, which is removed to get the
    // width of its text alone.
    const int linkTextWidth = license->width() - 2 * CHyperlink::kMargin;
    const int gap = terms->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    if (lastLineWidth + gap + linkTextWidth <= textWidth) {
        license->move(kMargin + static_cast<int>(lastLineWidth) + gap - CHyperlink::kMargin,
                      kTermsTop + (lines - 1) * lineHeight - (license->height() - lineHeight) / 2);
    } else {
        // Otherwise the link starts its own line at the left margin, one line below the last line
        // of text.
        license->move(kMargin - CHyperlink::kMargin,
                      kTermsTop + lines * lineHeight - (license->height() - lineHeight) / 2);
    }
    connect(license, &QAbstractButton::clicked, this, &CPageWelcome::OnLicenseLink);

    auto* accept = new CTransControl<CButton>(this, CButton::Kind::Primary);
    // Control id 1 is the accept button.
    RegisterControl(1, accept);
    accept->setFont(RegularFont());
    PlaceFooterButtons({accept});
    connect(accept, &QAbstractButton::clicked, this, &CPageWelcome::OnOK);

    // The folder row: browse button, then the "change" link or, once a folder was chosen, the folder.
    CButton* browse = MakeIconButton(this, zavro::app::RenderPicture(app.m_wLanguage, "browse"));
    RegisterControl(IDC_BROWSE, browse);
    browse->move(kMargin, kFolderRow + 4);
    connect(browse, &QAbstractButton::clicked, this, &CPageWelcome::OnBrowse);

    CHyperlink* change = AddLink(IDC_CHANGE_LINK, QPoint(kMargin + kIconSize + 8, kFolderRow + 4));
    connect(change, &QAbstractButton::clicked, this, &CPageWelcome::OnBrowse);

    // The box is read-only and disabled, so the path changes only through browse, revert or a
    // refused commit.
    auto* folder = new QLineEdit(this);
    folder->setReadOnly(true);
    folder->setEnabled(false);
    folder->setGeometry(kMargin + kIconSize + 8, kFolderRow, 470, 30);
    RegisterControl(IDC_FOLDER, folder);

    CButton* revert = MakeIconButton(this, zavro::app::RenderPicture(app.m_wLanguage, "revert"));
    RegisterControl(IDC_REVERT, revert);
    revert->move(folder->geometry().right() + 8, kFolderRow + 4);
    connect(revert, &QAbstractButton::clicked, this, &CPageWelcome::OnRevert);

    // At first only the browse button and the change link are visible; OnBrowse later swaps the
    // link for the box.
    browse->show();
    revert->hide();
    folder->hide();
    // The whole path, also when the box shows only part of it.
    connect(folder, &QLineEdit::textChanged, folder, &QWidget::setToolTip);
    // The text is set after the connect, so the box gets its tooltip at once.
    folder->setText(QString::fromStdString(app.m_strInstallDir));
    setTabOrder(accept, license);
    setTabOrder(license, browse);
    setTabOrder(browse, change);
    setTabOrder(change, revert);
    return true;
}

void CPageWelcome::OnBrowse() {
    CInstallZAVROApp& app = App();
    auto* folder = Item<QLineEdit>(IDC_FOLDER);
    // Loops until the user cancels, keeps the folder already shown, or picks a folder that passes
    // the checks.
    for (;;) {
        const std::optional<std::string> chosen = zavro::wizard::Services().browseForFolder(
            this, LoadString(IDS_BROWSE_TITLE),
            zavro::wizard::BrowseStartFolder(folder->text().toStdString()));
        // Cancelling does not keep the current choice: the box goes back to the default folder and
        // the revert button hides.
        if (!chosen) {
            folder->setText(QString::fromStdString(app.m_strDefaultInstallDir));
            GetDlgItem(IDC_REVERT)->hide();
            return;
        }
        // Picking the folder already shown skips the checks and only reveals the box.
        if (*chosen != folder->text().toStdString()) {
            std::string subfolder;
            LoadStringForLanguage(0, IDS_INSTALL_SUBFOLDER, subfolder);
            // The chosen folder is joined with the subfolder string read for language 0. An error
            // from that step skips CheckLocation, and either error is reported with the folder the
            // user picked.
            zavro::wizard::FolderCheck check = zavro::wizard::AppendInstallSubfolder(*chosen, subfolder);
            if (check.error == 0) check = zavro::wizard::CheckLocation(check.path, m_folderSystem);
            if (check.error != 0) {
                // The user chooses again.
                ShowFileError(check.error, *chosen);
                continue;
            }
            folder->setText(QString::fromStdString(check.path));
            m_bFolderModified = true;
            // Shows the revert button only when the new path differs from the default.
            UpdateRevertButton();
        }
        // Nothing on this page shows the change link again; the browse button stays available for
        // further changes.
        GetDlgItem(IDC_CHANGE_LINK)->hide();
        folder->show();
        GetDlgItem(IDC_BROWSE)->show();
        return;
    }
}

void CPageWelcome::OnRevert() {
    // Reverting keeps the box visible, now showing the default path.
    Item<QLineEdit>(IDC_FOLDER)->setText(QString::fromStdString(App().m_strDefaultInstallDir));
    GetDlgItem(IDC_REVERT)->hide();
}

void CPageWelcome::UpdateRevertButton() {
    if (m_bFolderModified) m_bFolderModified = false;
    // This is a plain string comparison, so paths differing only in letter case or a trailing
    // separator count as different.
    const bool differs = Item<QLineEdit>(IDC_FOLDER)->text().toStdString() != App().m_strDefaultInstallDir;
    GetDlgItem(IDC_REVERT)->setVisible(differs);
}

void CPageWelcome::ShowFileError(uint32_t error, const std::string& path) {
    std::string message = LoadString(zavro::wizard::FileErrorMessageId(error));
    // Only the first %1 is replaced by the path; a message without one is shown unchanged.
    const size_t placeholder = message.find("%1");
    if (placeholder != std::string::npos) message.replace(placeholder, 2, path);
    zavro::wizard::ShowMessage(this, message, zavro::wizard::MessageBoxButtons::Ok,
                               zavro::wizard::MessageBoxIcon::Exclamation);
}

bool CPageWelcome::_CommitChanges() {
    // Reads the box rather than m_strInstallDir, so the folder most recently shown in the box is
    // what gets checked.
    const std::string folder = GetDlgItemText(IDC_FOLDER);
    const zavro::wizard::FolderCommit commit = zavro::wizard::CommitFolder(folder, m_folderSystem);
    switch (commit.result) {
        case zavro::wizard::CommitResult::Committed:
            App().m_strInstallDir = folder;
            ClientLog(LOG_LEVEL_TRACE, kSystem, kCommitContext, "Installation folder: %s", folder.c_str());
            return true;
        case zavro::wizard::CommitResult::Unknown:
            // An Unknown result stops the page change without a message and without a revert.
            return false;
        case zavro::wizard::CommitResult::Refused:
            ShowFileError(commit.error, folder);
            // Puts the default folder back in the box, so pressing accept again checks the
            // default.
            OnRevert();
            return false;
    }
    // Reached only for a result value outside the three listed cases.
    return false;
}

void CPageWelcome::OnOK() {
    // The page changes only after the folder has been committed.
    if (_CommitChanges()) Host()->SetActivePage(IDD_PAGE_REQUIREMENTS);
}

void CPageWelcome::OnLicenseLink() {
    if (_CommitChanges()) Host()->SetActivePage(IDD_PAGE_LICENSE);
}
