/*
 * Builds a fixed-size dialog with a long read-only description and a single close button. The
 * window title and button label come from the dialog texts for dialog 110 in the app's language,
 * falling back to language 1033 when a text is empty. The description itself is a string resource
 * of the app's language. The constructor only builds the dialog and does not show it.
 */
#include "wizard/PopupRavenring.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/InstallZAVROApp.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/DialogTexts.h"
#include "wizard/TransControl.h"
#include "wizard/WizardStyle.h"

namespace {
constexpr uint32_t IDD_POPUP_RAVENRING = 110;
constexpr int kWidth = 450;
constexpr int kHeight = 380;

std::string PopupText(const CInstallZAVROApp& app, uint32_t control) {
    std::string text =
        zavro::wizard::DialogTexts::ForLanguage(app.m_wLanguage).Text(IDD_POPUP_RAVENRING, control);
    // A text missing in the app's language is taken from language 1033 instead, and may still be
    // empty.
    if (text.empty()) text = zavro::wizard::DialogTexts::ForLanguage(1033).Text(IDD_POPUP_RAVENRING, control);
    return text;
}
}  // namespace

CPopupRavenring::CPopupRavenring(CInstallZAVROApp& app, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("popup110"));
    // Text 0 of the dialog is its window title; text 1 is the button label.
    setWindowTitle(QString::fromStdString(PopupText(app, 0)));
    setFixedSize(kWidth, kHeight);
    setStyleSheet(zavro::wizard::WizardStyleSheet() + QStringLiteral("QDialog { background: #fbfcfd; }"));
    setFont(zavro::wizard::PageFont(app, 10, false));

    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("c1091"));
    m_pText->setReadOnly(true);
    m_pText->setFont(zavro::wizard::PageFont(app, 10, false));
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text keeps 16-pixel margins and is 380 - 32 - 52 = 296 pixels high. It ends at y 312,
    // above the button row at y 326.
    m_pText->setGeometry(16, 16, kWidth - 32, kHeight - 32 - 52);
    std::string description;
    LoadStringForLanguage(static_cast<uint16_t>(app.m_wLanguage), IDS_RAVENRING_DESCRIPTION, description);
    m_pText->setPlainText(QString::fromStdString(description));
    QTextCursor cursor = m_pText->textCursor();
    // Placing the cursor at the start and scrolling to it opens the description at its top.
    cursor.movePosition(QTextCursor::Start);
    m_pText->setTextCursor(cursor);
    m_pText->ensureCursorVisible();

    auto* close = new CButton(this, CButton::Kind::Primary);
    close->setObjectName(QStringLiteral("primary"));
    close->setFont(zavro::wizard::PageFont(app, 12, false));
    close->setText(QString::fromStdString(PopupText(app, 1)));
    const int width = close->PreferredWidth(140);
    // The button width comes from PreferredWidth(140), and the button is right-aligned 16 pixels
    // from the right and bottom edges.
    close->setGeometry(kWidth - 16 - width, kHeight - 16 - 38, width, 38);
    // Clicking the button accepts the dialog.
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    m_pText->setFocus();
}
