#pragma once
// The wizard's look: its typefaces and the style sheet of its controls.

#include <QFont>
#include <QString>

class CInstallZAVROApp;

namespace zavro::wizard {

// The page fonts: face name of the embedded regular or bold face (the system's font of that
// family when it is not registered), size in points as a 96-DPI screen shows it, normal weight
// unless bold. Pixel sizes keep the layout the same on every screen; scaling enlarges everything.
QFont PageFont(const CInstallZAVROApp& app, int points, bool bold);

// The style sheet of the wizard window and its pages.
QString WizardStyleSheet();

}  // namespace zavro::wizard
