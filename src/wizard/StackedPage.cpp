/*
 * Implements the page base: each page is a fixed-size child widget, hidden until the host shows
 * it, whose OnInitDialog sets its fonts and the edition's background. Controls made by AddStatic,
 * AddLink or AddPicture are kept in a map by template id for GetDlgItem and the text accessors.
 * RegisterControl also gives them the page font, a default name, and the template's text and
 * tooltip, falling back to language 1033. OnInitDialog must run before registration, or controls
 * get a default-constructed font.
 */
#include "wizard/StackedPage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include "app/InstallZAVROApp.h"
#include "app/PagePictures.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "wizard/DialogTexts.h"
#include "wizard/Hyperlink.h"
#include "wizard/StackedDialog.h"
#include "wizard/TransControl.h"
#include "wizard/WizardServices.h"
#include "wizard/WizardStyle.h"

namespace {
constexpr int32_t kProductCodeFull = 405;
constexpr int kButtonGap = 12;
constexpr int kMinimumButtonWidth = 120;
}  // namespace

TStackedPage::TStackedPage(uint32_t templateId, CInstallZAVROApp& app)
    : m_nTemplateId(templateId), m_app(app) {
    // Object name from the template id, e.g. template 102 gives "page102".
    setObjectName(QStringLiteral("page%1").arg(templateId));
    setFixedSize(kWidth, kHeight);
    hide();
}

TStackedPage::~TStackedPage() = default;

TStackedDialog* TStackedPage::Host() const {
    // Null when the parent is missing or is not a TStackedDialog; EndHost checks for that.
    return qobject_cast<TStackedDialog*>(parentWidget());
}

bool TStackedPage::OnInitDialog() {
    // Tab moves through the page's controls (a widget's children take part in its focus chain).
    setFocusPolicy(Qt::NoFocus);
    m_fontRegular = zavro::wizard::PageFont(m_app, 12, false);
    m_fontTitle = zavro::wizard::PageFont(m_app, 13, true);
    m_fontSmall = zavro::wizard::PageFont(m_app, 10, false);
    setFont(m_fontRegular);
    // The picture behind every page, by edition; drawn once at the top-left corner, not tiled.
    m_background = zavro::app::RenderPicture(m_app.m_wLanguage, m_app.m_nNewProductCode == kProductCodeFull
                                                                    ? "background-full"
                                                                    : "background-basic");
    return true;
}

void TStackedPage::OnCancel() {
    // Asks nothing itself: the question belongs to QueryCancel, which the host consults before
    // calling this.
    EndHost(zavro::wizard::IDCANCEL);
}

bool TStackedPage::QueryCancel() {
    const std::string question = LoadString(m_app.m_bUpdateMode ? IDS_CANCEL_UPDATE : IDS_CANCEL_INSTALL);
    // Only an explicit No keeps the wizard open; any other result of the message service counts as
    // consent.
    return zavro::wizard::ShowMessage(this, question, zavro::wizard::MessageBoxButtons::YesNo,
                                      zavro::wizard::MessageBoxIcon::Question) != zavro::wizard::IDNO;
}

QWidget* TStackedPage::GetDlgItem(int id) const {
    auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

std::string TStackedPage::GetDlgItemText(int id) const {
    QWidget* control = GetDlgItem(id);
    // The first matching control type wins; a null or unmatched control gives an empty string.
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* text = qobject_cast<QPlainTextEdit*>(control)) return text->toPlainText().toStdString();
    return {};
}

void TStackedPage::SetDlgItemText(int id, const std::string& text) {
    QWidget* control = GetDlgItem(id);
    const QString value = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* link = qobject_cast<CHyperlink*>(control)) {
        link->setText(value);
        // A link is resized after each text change so its clickable area follows the text.
        link->SizeToContent();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(value);
    }
}

std::string TStackedPage::LoadString(uint32_t id) const {
    std::string text;
    // The language is narrowed to 16 bits; if loading fails the text stays empty.
    LoadStringForLanguage(static_cast<uint16_t>(m_app.m_wLanguage), id, text);
    return text;
}

std::string TStackedPage::TemplateText(int controlId) const {
    using zavro::wizard::DialogTexts;
    std::string text = DialogTexts::ForLanguage(m_app.m_wLanguage).Text(m_nTemplateId, controlId);
    // A language without its own text keeps the English template's, as a missing template would.
    if (text.empty()) text = DialogTexts::ForLanguage(1033).Text(m_nTemplateId, controlId);
    return text;
}

std::string TStackedPage::TemplateTooltip(int controlId) const {
    using zavro::wizard::DialogTexts;
    std::string text = DialogTexts::ForLanguage(m_app.m_wLanguage).Tooltip(m_nTemplateId, controlId);
    if (text.empty()) text = DialogTexts::ForLanguage(1033).Tooltip(m_nTemplateId, controlId);
    return text;
}

void TStackedPage::RegisterControl(int id, QWidget* control) {
    // Registering an id again replaces the map entry; the earlier widget stays a child of the
    // page.
    m_controls[id] = control;
    // Given explicitly: a style sheet on the window would otherwise hand controls the system font.
    if (!control->testAttribute(Qt::WA_SetFont)) control->setFont(m_fontRegular);
    // A default name is set only when none was given, e.g. id 1001 becomes "c1001".
    if (control->objectName().isEmpty()) control->setObjectName(QStringLiteral("c%1").arg(id));
    const std::string text = TemplateText(id);
    // An empty template text leaves whatever text the control already had.
    if (!text.empty()) SetDlgItemText(id, text);
    const std::string tip = TemplateTooltip(id);
    if (!tip.empty()) control->setToolTip(QString::fromStdString(tip));
}

QLabel* TStackedPage::AddStatic(int id, const QRect& geometry, bool wordWrap) {
    auto* label = new QLabel(this);
    label->setGeometry(geometry);
    label->setWordWrap(wordWrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    RegisterControl(id, label);
    return label;
}

QLabel* TStackedPage::AddPicture(int id, const QRect& geometry) {
    auto* label = new QLabel(this);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Picture controls skip RegisterControl: they get no template text, tooltip or page font.
    m_controls[id] = label;
    label->setObjectName(QStringLiteral("c%1").arg(id));
    return label;
}

CHyperlink* TStackedPage::AddLink(int id, const QPoint& topLeft) {
    auto* link = new CHyperlink(this);
    // The link's text starts at the point; its margin lies around it.
    link->move(topLeft - QPoint(CHyperlink::kMargin, CHyperlink::kMargin));
    RegisterControl(id, link);
    link->SizeToContent();
    return link;
}

void TStackedPage::SetPicture(QLabel* control, const QImage& picture) {
    if (!control) return;
    if (picture.isNull()) {
        control->clear();
        return;
    }
    control->setPixmap(QPixmap::fromImage(picture));
}

void TStackedPage::SetPictureWhenShown(QLabel* control, const std::string& name) {
    // The label pointer is kept until the first show, so the label must live at least that long.
    m_pendingPictures.emplace_back(control, name);
}

void TStackedPage::showEvent(QShowEvent* event) {
    for (const auto& [control, name] : m_pendingPictures) {
        // Labels that already hold a pixmap keep it; only empty ones get the named picture.
        if (control->pixmap().isNull())
            SetPicture(control, zavro::app::RenderPicture(m_app.m_wLanguage, name));
    }
    m_pendingPictures.clear();
    QWidget::showEvent(event);
}

void TStackedPage::PlaceFooterButtons(std::initializer_list<QWidget*> buttons) {
    // Laid out from the last button to the first. Example: right starts at 675 - 40 = 635, so two
    // 120-wide buttons go to x 515 to 635 and, after the 12-pixel gap, 383 to 503.
    int right = kWidth - kMargin;
    for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
        QWidget* button = *it;
        if (!button) continue;
        int width = kMinimumButtonWidth;
        if (auto* pushButton = qobject_cast<CButton*>(button)) {
            pushButton->setFont(button->font());
            // CButtons take their text width (at least 120); other widgets get exactly 120.
            width = pushButton->PreferredWidth(kMinimumButtonWidth);
        }
        button->setGeometry(right - width, kFooterTop, width, kButtonHeight);
        // Hidden buttons still get a geometry but do not push the others left, so visible buttons
        // close up.
        if (!button->isHidden()) right -= width + kButtonGap;
    }
}

void TStackedPage::EndHost(int code) {
    if (TStackedDialog* host = Host()) host->EndDialog(code);
}

void TStackedPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_background.isNull()) {
        painter.drawImage(QPoint(0, 0), m_background);
    } else {
        // Without a rendered background the page is filled with a flat near-white colour.
        painter.fillRect(rect(), QColor(0xfb, 0xfc, 0xfd));
    }
}
