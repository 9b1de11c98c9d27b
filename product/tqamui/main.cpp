// tqamui: the ZAVRO product's own window (protection, definitions, last scan).

#include <QApplication>
#include <cstring>
#include <iostream>

#include "ServiceStatusSource.h"
#include "StatusWindow.h"
#include "platform/UiLanguage.h"
#include "strings/UiLanguageChoice.h"

namespace {

constexpr const char* kHelp = R"(tqamui: the ZAVRO window. Shows whether active protection is on, the threat
definitions' version and freshness, and the last scan, as the product service (tqamd) reports
them, refreshed every few seconds; says so plainly when the service is not running. Also names
the installed product and its version, as the installer database records them.

The window speaks the language the setup program would: German, English, Italian or Brazilian
Portuguese from the locale (LC_ALL, LC_MESSAGES, LANG), else the language of this build.

USAGE
  tqamui
  tqamui --help

ENVIRONMENT
  ZAVRO_SERVICE_BUS   the D-Bus address of the service's bus (default: the system bus)
  LC_ALL, LC_MESSAGES, LANG   the user's language (the first one set)

EXIT STATUS
  0 when the window was closed, 1 when no window could be shown, 2 bad command line.
)";

}  // namespace

int main(int argc, char** argv) {
    // The first argument decides: help exits 0 and anything else exits 2, both before QApplication
    // exists, so Qt's own options such as -style are refused too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kHelp;
            return 0;
        }
        std::cerr << "tqamui: unknown argument " << argv[i] << "\ntqamui --help tells more.\n";
        return 2;
    }
    // QApplication is constructed only after the arguments pass, so --help works without a
    // display.
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZAVRO");
    // The source is declared before the window, so it is destroyed after it; the window keeps only
    // a reference.
    zavro::tqamui::ServiceStatusSource source;
    // The user's default interface language is narrowed to one of the window's LANGIDs before the
    // window is built, and it stays fixed for the window's life.
    const uint16_t language =
        zavro::strings::ChooseUserInterfaceLanguage(zavro::platform::GetUserDefaultUILanguage());
    zavro::tqamui::StatusWindow window(source, language);
    window.show();
    // Any non-zero status from the event loop becomes 1.
    return app.exec() == 0 ? 0 : 1;
}
