/*
 * Renders the wizard's SVG pictures from the compiled-in resources into images at a device pixel
 * ratio, and keeps each rendered (path, ratio) pair so later requests share its pixels.
 * LoadPagePictures accepts only four languages. It then draws slot 0 on the calling thread and
 * slot 1 on a parallel task it waits for, and leaves slots 2 to 7 to a background task whose
 * future the caller must wait on. Resources are registered once, through InitializeUiResources,
 * before any path is looked up.
 */
#include "app/PagePictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>
#include <future>
#include <map>
#include <mutex>

#include "platform/UiLanguage.h"

// The resources' initialiser is a global function; Q_INIT_RESOURCE declares it where it is used.
static void InitializeCompiledResources() {
    Q_INIT_RESOURCE(zavro_ui);
}

namespace zavro::app {

namespace {

// Indexed by slot, so the order must match the slot meanings LoadPagePictures uses: index 1 for
// the update picture and kFirstSlideSlot onward for the slides.
constexpr const char* kPagePictureNames[kPagePictureCount] = {
    "welcome", "update", "slide1", "slide2", "slide3", "slide4", "slide5", "slide6",
};

// Falls back to 1.0 when there is no primary screen, for example with no display, so pictures are
// then drawn at their logical size.
qreal ScreenPixelRatio() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    return 1.0;
}

// For language 1031 and name "slide1" this tries ":/pictures/1031/slide1.svg" first, then
// ":/pictures/slide1.svg". The fallback is returned without a check; RenderPicture tests it.
QString PicturePath(uint32_t language, std::string_view name) {
    const QString file = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".svg";
    const QString localized = QStringLiteral(":/pictures/%1/%2").arg(language).arg(file);
    if (QFile::exists(localized)) return localized;
    return QStringLiteral(":/pictures/") + file;
}

}  // namespace

// call_once with a function-static flag means the drawing threads that may arrive here at the same
// time register the resources exactly once.
void InitializeUiResources() {
    static std::once_flag once;
    std::call_once(once, &InitializeCompiledResources);
}

namespace {

// Returns a null image for an invalid SVG or a zero default size. Example: a 400×300 picture at
// ratio 1.25 becomes a 500×375 pixel image tagged 1.25, which Qt lays out as 400×300; ceil rounds
// a width of 401 up to 502 pixels rather than 501.
QImage Render(const QString& path, qreal ratio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const QSize logical = renderer.defaultSize();
    if (logical.isEmpty()) return {};
    QImage image(QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // The buffer starts uninitialised, so it is cleared first. The painter's scope closes before
    // the ratio is set and the image returned, which ends the painting.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

QImage RenderPicture(uint32_t language, std::string_view name, qreal devicePixelRatio) {
    InitializeUiResources();
    const QString path = PicturePath(language, name);
    if (!QFile::exists(path)) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : ScreenPixelRatio();
    // Every page shows the same background: it is drawn once (images share their pixels).
    static std::mutex mutex;
    static std::map<std::pair<QString, qreal>, QImage> rendered;
    {
        std::lock_guard lock(mutex);
        auto found = rendered.find({path, ratio});
        if (found != rendered.end()) return found->second;
    }
    QImage image = Render(path, ratio);
    std::lock_guard lock(mutex);
    rendered.emplace(std::make_pair(path, ratio), image);
    return image;
}

bool LoadPagePictures(uint32_t language, std::array<QImage, kPagePictureCount>& pictures,
                      std::future<void>& slidesDrawn) {
    // An unsupported language returns before any task starts, so slidesDrawn and all slots are
    // left untouched.
    switch (language) {
        case platform::LANG_ID_GERMAN:
        case platform::LANG_ID_ENGLISH_US:
        case platform::LANG_ID_ITALIAN:
        case platform::LANG_ID_PORTUGUESE_BRAZIL:
            break;
        default:
            return false;
    }
    const qreal ratio = ScreenPixelRatio();
    // The slides are drawn while the first page is built and shown; the two start pages' own
    // pictures are drawn side by side now.
    slidesDrawn = std::async(std::launch::async, [language, ratio, &pictures] {
        for (size_t slot = kFirstSlideSlot; slot < kPagePictureCount; ++slot) {
            pictures[slot] = RenderPicture(language, kPagePictureNames[slot], ratio);
        }
    });
    // The update picture draws in parallel with the welcome picture below; get() waits for it and
    // rethrows anything it threw.
    std::future<QImage> update =
        std::async(std::launch::async, [=] { return RenderPicture(language, kPagePictureNames[1], ratio); });
    pictures[0] = RenderPicture(language, kPagePictureNames[0], ratio);
    pictures[1] = update.get();
    return true;
}

}  // namespace zavro::app
