#include "wizard/Hyperlink.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"
#include "wizard/WizardServices.h"

CHyperlink::CHyperlink(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &CHyperlink::OnClicked);
}

void CHyperlink::SetTooltip(const std::string& text) {
    setToolTip(QString::fromStdString(text));
}

QColor CHyperlink::CurrentColor() const {
    if (m_bHover) return kHighlightColor;
    return m_bVisited ? kVisitedColor : kNormalColor;
}

QFont CHyperlink::PlainFont() const {
    // A widget inherits its page's font unless given its own: the link keeps the face, size and slant
    // and is bold only when that font is.
    QFont font = QAbstractButton::font();
    font.setWeight(font.weight() > QFont::Normal ? QFont::Bold : QFont::Normal);
    font.setUnderline(false);
    return font;
}

QSize CHyperlink::sizeHint() const {
    const QFontMetrics metrics(PlainFont());
    const QSize textSize = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    return textSize + QSize(2 * kMargin, 2 * kMargin);
}

void CHyperlink::SizeToContent() {
    resize(sizeHint());
}

void CHyperlink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = PlainFont();
    font.setUnderline(m_bHover);
    painter.setFont(font);
    painter.setPen(CurrentColor());
    const QRect area = rect().adjusted(kMargin, 0, -kMargin, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(kMargin / 2, kMargin / 2, -kMargin / 2, -kMargin / 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHyperlink::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CHyperlink::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CHyperlink::keyPressEvent(QKeyEvent* event) {
    // Enter on a focused link clicks it, as it clicks a focused button; Space is the button's own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CHyperlink::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

void CHyperlink::OnClicked() {
    if (m_strAddress.empty()) return;
    m_bVisited = true;
    update();
    if (zavro::wizard::Services().openAddress(URL())) return;
    // Without a browser the address is all the user can be given: shown, to be opened elsewhere.
    zavro::wizard::ShowMessage(
        window(), zavro::strings::FillPlaceholders(MfcHelper::LoadText(IDS_NO_BROWSER), {URL()}),
        zavro::wizard::MessageBoxButtons::Ok, zavro::wizard::MessageBoxIcon::Information);
}
