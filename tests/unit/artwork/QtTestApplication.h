#pragma once
// One QGuiApplication for the whole test program: fonts and SVG text need it. It is never
// destroyed: torn down by the static destructors at exit, it would outlive Qt's own globals
// (the font database) and crash.

#include <QGuiApplication>

namespace zavro::test {

inline QGuiApplication& GuiApplication() {
    static int argc = 1;
    static char name[] = "zavro_artwork_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

}  // namespace zavro::test
