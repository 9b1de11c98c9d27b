/*
 * Installs the Qt library's own translation for the wizard's language. It maps the numeric UI
 * language to a locale suffix and loads the matching qtbase file from Qt's translations directory
 * into the running application.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zavro::app {

namespace {

// Only these three IDs have a suffix. Any other returns null, so InstallQtTranslations fails
// without creating a translator.
const char* QtLocaleName(uint16_t language) {
    switch (language) {
        case 1031:
            return "de";
        case 1040:
            return "it";
        case 1046:
            return "pt_BR";
        default:
            return nullptr;
    }
}

}  // namespace

bool InstallQtTranslations(uint16_t language) {
    QCoreApplication* application = QCoreApplication::instance();
    const char* locale = QtLocaleName(language);
    if (!application || !locale) return false;
    // Owned by the application, so it lives as long as the texts are used.
    auto* translator = new QTranslator(application);
    // For 1046 this loads "qtbase_pt_BR". On failure the translator is deleted at once rather than
    // left parented to the application.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zavro::app
