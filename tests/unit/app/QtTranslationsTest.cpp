// The GUI library's own texts follow the wizard's language.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include "app/QtTranslations.h"

namespace {

// The text is looked up in the "QPlatformTheme" context, so it shows whichever translator is
// installed on the running application.
QString MessageBoxYes() {
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

TEST(QtTranslations, MessageBoxButtonsSpeakTheWizardsLanguage) {
    struct Case {
        uint16_t language;
        const char* yes;
    };
    const Case cases[] = {{1031, "&Ja"}, {1040, "&S\xC3\xAC"}, {1046, "&Sim"}};
    // Each case builds its own application inside the iteration. It is destroyed at the end of the
    // iteration, so the next language starts with no translator installed.
    for (const Case& c : cases) {
        // The application keeps argc by reference and argv for its lifetime, so both live in the
        // same scope as the application. The name is a writable array because argv is char**.
        int argc = 1;
        char name[] = "zavro_app_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        EXPECT_TRUE(zavro::app::InstallQtTranslations(c.language)) << c.language;
        EXPECT_EQ(MessageBoxYes().toStdString(), c.yes) << c.language;
    }
}

TEST(QtTranslations, EnglishAndAMissingApplicationKeepTheLibrarysTexts) {
    // Without a QCoreApplication instance there is nothing to install a translator on, and the
    // call reports false.
    EXPECT_FALSE(zavro::app::InstallQtTranslations(1031));  // no application yet
    int argc = 1;
    char name[] = "zavro_app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // For 1033 no translator is installed, the call returns false, and the untranslated "&Yes"
    // remains.
    EXPECT_FALSE(zavro::app::InstallQtTranslations(1033));
    EXPECT_EQ(MessageBoxYes().toStdString(), "&Yes");
}

}  // namespace
