/*
 * Lays out the status window and repaints it from a StatusView on each refresh. The constructor
 * builds the shield badge, the headline, the detail, three name/value rows and a footer. A timer
 * then calls Refresh, which reads the source on the user-interface thread, turns the result into a
 * view and hands it to Show to set texts and colours. Green marks a good row, amber a bad one and
 * grey anything unknown.
 */
#include "StatusWindow.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "WindowTexts.h"

namespace zavro::tqamui {

namespace {

// ServiceMissing and any other value fall through to the red return.
QColor LevelColour(StatusLevel level) {
    switch (level) {
        case StatusLevel::Protected:
            return QColor(0x2e, 0x9e, 0x6b);  // calm green
        case StatusLevel::AtRisk:
            return QColor(0xe0, 0x8e, 0x1b);  // amber
        case StatusLevel::ServiceMissing:
            break;
    }
    return QColor(0xc2, 0x3b, 0x3b);  // muted red
}

const QColor kText(0x22, 0x2b, 0x33);
const QColor kQuiet(0x6b, 0x77, 0x82);

}  // namespace

// The shield in the state's colour: a tick when protected, an exclamation mark otherwise.
class ShieldBadge : public QWidget {
public:
    // paintEvent scales its curves from rect(), so the shield keeps these proportions.
    explicit ShieldBadge(QWidget* parent) : QWidget(parent) { setFixedSize(64, 72); }
    void SetLevel(StatusLevel level) {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insets 4 and 2 pixels so the antialiased edge stays inside the widget: 64 by 72 becomes
        // 56 by 68.
        const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -2);
        // Four cubic curves start at the top centre: the right shoulder, the right side down to
        // the bottom point, the left side back up, and the left shoulder back to the start.
        QPainterPath shield;
        shield.moveTo(r.center().x(), r.top());
        shield.cubicTo(r.center().x() + r.width() * 0.25, r.top() + r.height() * 0.10, r.right(),
                       r.top() + r.height() * 0.10, r.right(), r.top() + r.height() * 0.14);
        shield.cubicTo(r.right(), r.top() + r.height() * 0.62, r.center().x() + r.width() * 0.2,
                       r.bottom() - r.height() * 0.08, r.center().x(), r.bottom());
        shield.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.08, r.left(),
                       r.top() + r.height() * 0.62, r.left(), r.top() + r.height() * 0.14);
        shield.cubicTo(r.left(), r.top() + r.height() * 0.10, r.center().x() - r.width() * 0.25,
                       r.top() + r.height() * 0.10, r.center().x(), r.top());
        p.fillPath(shield, LevelColour(m_level));
        // Round caps make the drawPoint below a round dot, which forms the exclamation mark's
        // point.
        QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = r.center();
        if (m_level == StatusLevel::Protected) {
            p.drawPolyline(QPolygonF({c + QPointF(-11, 1), c + QPointF(-3, 9), c + QPointF(12, -8)}));
        } else {
            p.drawLine(c + QPointF(0, -13), c + QPointF(0, 3));
            p.drawPoint(c + QPointF(0, 13));
        }
    }

private:
    // The badge is red with an exclamation mark until the first SetLevel.
    StatusLevel m_level = StatusLevel::ServiceMissing;
};

StatusWindow::StatusWindow(StatusSource& source, uint16_t language, int refreshMs, QWidget* parent)
    : QWidget(parent), m_source(source), m_language(language) {
    setWindowTitle("ZAVRO");
    setObjectName("ZavroStatusWindow");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, kText);
    setPalette(palette);
    QFont base("Open Sans", 10);
    setFont(base);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 24, 28, 18);
    outer->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(18);
    m_badge = new ShieldBadge(this);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_headline = new QLabel(this);
    QFont headlineFont = base;
    headlineFont.setPointSize(16);
    headlineFont.setBold(true);
    m_headline->setFont(headlineFont);
    m_detail = new QLabel(this);
    m_detail->setWordWrap(true);
    QPalette quiet = m_detail->palette();
    quiet.setColor(QPalette::WindowText, kQuiet);
    m_detail->setPalette(quiet);
    titles->addWidget(m_headline);
    titles->addWidget(m_detail);
    titles->addStretch();
    header->addLayout(titles, 1);
    outer->addLayout(header);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet("color: #e3e7eb;");
    outer->addWidget(rule);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    auto rowName = [language](Text text) { return QString::fromStdString(WindowText(text, language)); };
    // Rows are added top to bottom, which is the order rowNames returns.
    m_protection = AddRow(grid, 0, rowName(Text::ProtectionRow));
    m_definitions = AddRow(grid, 1, rowName(Text::DefinitionsRow));
    m_lastScan = AddRow(grid, 2, rowName(Text::LastScanRow));
    // Column 1 holds the values and takes the spare width.
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    outer->addStretch();

    auto* footer = new QHBoxLayout;
    QFont small = base;
    small.setPointSize(8);
    m_product = new QLabel(this);
    m_product->setPalette(quiet);
    m_product->setFont(small);
    m_product->setObjectName("product");
    m_updated = new QLabel(this);
    m_updated->setPalette(quiet);
    m_updated->setFont(small);
    footer->addWidget(m_product, 1, Qt::AlignLeft);
    footer->addWidget(m_updated, 0, Qt::AlignRight);
    outer->addLayout(footer);

    setMinimumSize(520, 300);
    // Refresh runs at once as well as on each tick, so the window is filled before the first
    // refreshMs elapses instead of showing blank.
    connect(&m_timer, &QTimer::timeout, this, &StatusWindow::Refresh);
    m_timer.start(refreshMs);
    Refresh();
}

QLabel* StatusWindow::AddRow(QGridLayout* grid, int row, const QString& name) {
    auto* label = new QLabel(name, this);
    QPalette quiet = label->palette();
    quiet.setColor(QPalette::WindowText, kQuiet);
    label->setPalette(quiet);
    auto* value = new QLabel(this);
    QFont bold = value->font();
    bold.setWeight(QFont::DemiBold);
    value->setFont(bold);
    // Only the name labels are kept here; the value label goes back to the caller to be stored.
    m_rowNames.append(label);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QStringList StatusWindow::rowNames() const {
    QStringList names;
    for (const QLabel* label : m_rowNames) names.append(label->text());
    return names;
}

void StatusWindow::Refresh() {
    // Read is synchronous on this thread, so a slow source holds up the window for as long as it
    // takes.
    Show(MakeStatusView(m_source.Read(), m_language));
}

void StatusWindow::Show(const StatusView& view) {
    m_level = view.level;
    m_badge->SetLevel(view.level);
    m_headline->setText(QString::fromStdString(view.headline));
    QPalette headline = m_headline->palette();
    // A protected headline stays in the normal text colour; other levels take their state colour.
    headline.setColor(QPalette::WindowText,
                      view.level == StatusLevel::Protected ? kText : LevelColour(view.level));
    m_headline->setPalette(headline);
    m_detail->setText(QString::fromStdString(view.detail));
    auto show = [this](QLabel* label, const std::string& text, bool good, bool known) {
        label->setText(QString::fromStdString(text));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, !known ? kQuiet
                                               : good ? LevelColour(StatusLevel::Protected)
                                                      : LevelColour(StatusLevel::AtRisk));
        label->setPalette(palette);
    };
    // With no service the rows read Unknown, so they go grey rather than amber.
    const bool known = view.level != StatusLevel::ServiceMissing;
    show(m_protection, view.protection, view.protectionGood, known);
    show(m_definitions, view.definitions, view.definitionsGood, known);
    // known is false here, so the last scan is always grey, whatever its text.
    show(m_lastScan, view.lastScan, true, false);
    m_product->setText(QString::fromStdString(view.product));
    // Shows the local time of this refresh, so the user can see the window is still updating.
    m_updated->setText(QString::fromStdString(
        WindowText(Text::CheckedAt, m_language, {QTime::currentTime().toString("HH:mm:ss").toStdString()})));
}

}  // namespace zavro::tqamui
