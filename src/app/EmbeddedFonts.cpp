/*
 * Registers the two bundled font files with the process's font database and returns their ids. A
 * file that does not exist gets -1, the same value the database returns when it fails.
 */
#include "app/EmbeddedFonts.h"

#include <QFile>
#include <QFontDatabase>

#include "app/PagePictures.h"

namespace zavro::app {

namespace {
int RegisterFont(const QString& path) {
    if (!QFile::exists(path)) return -1;
    return QFontDatabase::addApplicationFont(path);
}
}  // namespace

EmbeddedFontIds RegisterEmbeddedFonts() {
    InitializeUiResources();
    EmbeddedFontIds ids;
    ids.regular = RegisterFont(QStringLiteral(":/fonts/regular.ttf"));
    ids.bold = RegisterFont(QStringLiteral(":/fonts/bold.ttf"));
    return ids;
}

}  // namespace zavro::app
