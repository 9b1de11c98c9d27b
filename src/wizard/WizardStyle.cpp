/*
 * Builds the wizard's page fonts from the application's registered font ids and returns the one
 * style sheet its controls share. FamilyOf turns a font id into a family name, with a fixed family
 * as fallback; PageFont picks the bold or regular id from the app, converts points to pixels and
 * sets weight and antialiasing. Nothing here keeps state between calls.
 */
#include "wizard/WizardStyle.h"

#include <QFontDatabase>
#include <QStringList>

#include "app/InstallZAVROApp.h"

namespace zavro::wizard {

namespace {
// A negative id, or one with no families, yields the fixed name "Open Sans"; the font database
// then matches whatever installed face fits it.
QString FamilyOf(int fontId) {
    if (fontId >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
        if (!families.isEmpty()) return families.front();
    }
    return QStringLiteral("Open Sans");
}
}  // namespace

QFont PageFont(const CInstallZAVROApp& app, int points, bool bold) {
    // The bold flag picks which registered id names the family. The pixel size adds 36, half of
    // 72, so the division rounds to nearest: 11 points gives (1056 + 36) / 72 = 15, where the
    // exact value is 14.67.
    QFont font(FamilyOf(bold ? app.m_hBoldFont : app.m_hRegularFont));
    // A point is 96/72 pixels on the screens the pages were laid out for.
    font.setPixelSize((points * 96 + 36) / 72);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The #title, #primary and #icon rules apply only to controls whose object name is that word;
// #icon lifts the fixed 36-pixel button height and its padding.
QString WizardStyleSheet() {
    return QStringLiteral(R"(
QLabel { color: #2b2b2b; background: transparent; }
QLabel#title { color: #14365a; }
QPushButton {
    min-height: 36px; max-height: 36px; padding: 0 22px; border-radius: 5px;
    border: 1px solid #a9b4bf; background: #ffffff; color: #1d2b38;
}
QPushButton:hover { border-color: #1b6fc2; background: #f3f8fd; }
QPushButton:pressed { background: #e3edf7; }
QPushButton:focus { border: 2px solid #1b6fc2; }
QPushButton#primary {
    border: 1px solid #165ea6; color: #ffffff; font-weight: bold;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a86de, stop:1 #1a68b8);
}
QPushButton#primary:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3794ec, stop:1 #1e74c9); }
QPushButton#primary:pressed { background: #175ca3; }
QPushButton#primary:focus { border: 2px solid #0c3f73; }
QPushButton#icon { min-height: 0; max-height: 999px; padding: 0; border: none; background: transparent; border-radius: 3px; }
QPushButton#icon:hover { background: rgba(27, 111, 194, 40); }
QPushButton#icon:focus { border: 1px dotted #1b6fc2; }
QLineEdit { border: 1px solid #b7c2cc; border-radius: 3px; padding: 2px 6px; background: #f7f9fb; color: #2b2b2b; }
QLineEdit:disabled { color: #2b2b2b; background: #f1f4f7; }
QTextBrowser, QPlainTextEdit { border: 1px solid #b7c2cc; background: #ffffff; color: #2b2b2b; }
QProgressBar { border: 1px solid #a9b4bf; border-radius: 4px; background: #eef2f6; height: 16px; }
QProgressBar::chunk { border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3fae4a, stop:1 #2b8f36); }
QCheckBox { color: #2b2b2b; spacing: 8px; }
)");
}

}  // namespace zavro::wizard
