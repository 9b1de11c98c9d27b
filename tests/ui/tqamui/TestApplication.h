#pragma once
// The one QApplication of the tqamui tests.

#include <QApplication>

namespace zavro::tqamui {

// Made on first use and never destroyed: Qt's own objects may not outlive it, and at exit they
// would.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "tqamui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace zavro::tqamui
