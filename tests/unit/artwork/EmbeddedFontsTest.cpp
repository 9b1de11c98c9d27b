// The two faces the wizard's pages and pictures are set in are compiled into the program.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>

#include "QtTestApplication.h"

namespace {

// The font is read from the compiled-in resources. A missing resource yields an empty array, which
// the test reports as "not compiled in".
QByteArray Embedded(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

TEST(EmbeddedFonts, RegularAndBoldOpenSansAreThere) {
    // The application must exist before QRawFont or the font database is used.
    zavro::test::GuiApplication();
    struct Case {
        const char* path;
        int weight;
    };
    for (const Case& c :
         {Case{":/fonts/regular.ttf", QFont::Normal}, Case{":/fonts/bold.ttf", QFont::Bold}}) {
        SCOPED_TRACE(c.path);
        const QByteArray data = Embedded(c.path);
        ASSERT_FALSE(data.isEmpty()) << "not compiled in";
        // The pixel size only affects rendering. Family, weight and style come from the font data
        // itself.
        const QRawFont font(data, 12);
        ASSERT_TRUE(font.isValid());
        EXPECT_EQ(font.familyName(), QStringLiteral("Open Sans"));
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.style(), QFont::StyleNormal);
    }
}

TEST(EmbeddedFonts, RegisteringThemMakesTheFamilyAvailable) {
    zavro::test::GuiApplication();
    for (const char* path : {":/fonts/regular.ttf", ":/fonts/bold.ttf"}) {
        // addApplicationFont returns a negative id when the data cannot be registered.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        ASSERT_GE(id, 0) << path;
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Open Sans"))) << path;
    }
    // Every language's letters are in the faces: the translated pages and pictures need them.
    const QRawFont regular(Embedded(":/fonts/regular.ttf"), 12);
    const QString letters = QStringLiteral("äöüßÄÖÜ àèéìòùÈ ãõçáâêíóúÃÕÇÁÉ „“”’…–»");
    for (const QChar ch : letters) {
        // The spaces only separate the groups of letters in the string; only the letters are
        // checked.
        if (ch == u' ') continue;
        EXPECT_TRUE(regular.supportsCharacter(ch)) << QString(ch).toStdString();
    }
}

}  // namespace
