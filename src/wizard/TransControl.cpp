#include "wizard/TransControl.h"

#include <QFontMetrics>
#include <QStyle>

CButton::CButton(QWidget* parent, Kind kind) : QPushButton(parent), m_kind(kind) {
    setObjectName(kind == Kind::Primary ? QStringLiteral("primary") : QStringLiteral("secondary"));
    setCursor(Qt::PointingHandCursor);
    // The host dialog decides what Enter does; a button clicks only when it has the focus.
    setAutoDefault(false);
    setDefault(false);
}

int CButton::PreferredWidth(int minimumWidth) const {
    ensurePolished();
    return std::max(minimumWidth, sizeHint().width());
}
