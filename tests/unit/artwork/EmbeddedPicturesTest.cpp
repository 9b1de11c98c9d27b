// The pictures compiled into the program: every picture the pages ask for exists in every
// language, Qt's SVG renderer reads it at the size the pages lay it out, draws something, and
// sets its texts only in the embedded faces.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <vector>

#include "QtTestApplication.h"

namespace {

struct Picture {
    QString name;
    QSize size;
};

// These languages each get their own copy of every per-language picture. 1033 is the set the
// translated pictures are compared against.
const int kLanguages[] = {1031, 1033, 1040, 1046};

std::vector<Picture> PerLanguagePictures() {
    // There are eight per-language pictures: "welcome" at 675×150, and "update" plus six slides at
    // 675×200.
    std::vector<Picture> pictures = {{"welcome", {675, 150}}, {"update", {675, 200}}};
    for (int i = 1; i <= 6; ++i) pictures.push_back({QStringLiteral("slide%1").arg(i), {675, 200}});
    return pictures;
}

const Picture kSharedPictures[] = {
    {"background-basic", {675, 525}},
    {"background-full", {675, 525}},
    {"restart", {170, 170}},
    {"finish", {170, 170}},
    {"problem", {170, 170}},
    {"notice", {184, 184}},
    {"browse", {16, 16}},
    {"revert", {16, 16}},
    {"icon", {256, 256}},
};

QString PathOf(int language, const QString& name) {
    // For example, language 1031 and "slide1" give ":/pictures/1031/slide1.svg". Shared pictures
    // sit directly under ":/pictures".
    return QStringLiteral(":/pictures/%1/%2.svg").arg(language).arg(name);
}

QString SharedPathOf(const QString& name) {
    return QStringLiteral(":/pictures/%1.svg").arg(name);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void ExpectRenderable(const QString& path, QSize size) {
    SCOPED_TRACE(path.toStdString());
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    // Both the default size and the view box must equal the layout size with its origin at 0,0, so
    // the drawing maps one to one onto the space the page gives it.
    EXPECT_EQ(renderer.defaultSize(), size);
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(size)));

    // At twice the size, as on a 200 % screen: the picture must cover more than one colour.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QSet<QRgb> colours;
    // Every second pixel in each direction is sampled, and sampling stops as soon as three
    // distinct colours are found.
    for (int y = 0; y < image.height() && colours.size() < 3; y += 2) {
        for (int x = 0; x < image.width() && colours.size() < 3; x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GE(colours.size(), 3) << "renders (almost) nothing";
}

TEST(EmbeddedPictures, EveryLanguageHasItsPicturesAtTheirSizes) {
    zavro::test::GuiApplication();
    for (int language : kLanguages) {
        for (const Picture& picture : PerLanguagePictures())
            ExpectRenderable(PathOf(language, picture.name), picture.size);
    }
}

TEST(EmbeddedPictures, SharedPicturesHaveTheirSizes) {
    zavro::test::GuiApplication();
    for (const Picture& picture : kSharedPictures) ExpectRenderable(SharedPathOf(picture.name), picture.size);
}

// No application is created here because only the raw bytes are compared. Each translated picture
// must differ from the 1033 one in at least one byte.
TEST(EmbeddedPictures, TranslatedPicturesAreNotTheEnglishOnes) {
    for (int language : kLanguages) {
        if (language == 1033) continue;
        for (const Picture& picture : PerLanguagePictures()) {
            const QByteArray translated = Read(PathOf(language, picture.name));
            ASSERT_FALSE(translated.isEmpty()) << PathOf(language, picture.name).toStdString();
            EXPECT_NE(translated, Read(PathOf(1033, picture.name)))
                << PathOf(language, picture.name).toStdString();
        }
    }
}

TEST(EmbeddedPictures, TextsUseOnlyTheEmbeddedFaces) {
    // Any other family or weight would be drawn in whatever face the system substitutes.
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    static const QRegularExpression weight(QStringLiteral("font-weight=\"([^\"]*)\""));
    int pictures = 0;
    // The search walks every SVG under ":/pictures", including its subfolders, so per-language and
    // shared pictures are all covered.
    for (QDirIterator it(QStringLiteral(":/pictures"), {QStringLiteral("*.svg")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        ++pictures;
        const QString svg = QString::fromUtf8(Read(path));
        EXPECT_FALSE(svg.contains(QStringLiteral("<image"))) << path.toStdString() << ": linked picture";
        // Only double-quoted font-family and font-weight attributes are matched. A file without
        // them passes, and every one that appears must name "Open Sans" or "bold".
        for (auto match = family.globalMatch(svg); match.hasNext();) {
            EXPECT_EQ(match.next().captured(1), QStringLiteral("Open Sans")) << path.toStdString();
        }
        for (auto match = weight.globalMatch(svg); match.hasNext();) {
            EXPECT_EQ(match.next().captured(1), QStringLiteral("bold")) << path.toStdString();
        }
    }
    // This catches an empty resource tree, in which the loop would have checked nothing and
    // passed.
    EXPECT_GT(pictures, 0);
}

}  // namespace
