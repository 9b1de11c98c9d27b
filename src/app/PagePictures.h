#pragma once
// The wizard's pictures: SVG files compiled into the program, per user-interface language with a
// language-neutral fallback, rendered at the screen's device pixel ratio so they stay crisp on
// scaled screens.

#include <QImage>
#include <array>
#include <cstdint>
#include <future>
#include <string_view>

namespace zavro::app {

// Number of page pictures start-up loads: the welcome picture, the update picture and the six
// slides of the progress page.
inline constexpr size_t kPagePictureCount = 8;

// Renders :/pictures/<language>/<name>.svg, or :/pictures/<name>.svg when the language has none,
// at its own size times the device pixel ratio (the primary screen's when 0). A null image when
// neither exists or the file is not a valid SVG.
QImage RenderPicture(uint32_t language, std::string_view name, qreal devicePixelRatio = 0);

// The first slide's slot: slots 2 to 7 hold the progress page's slides.
inline constexpr size_t kFirstSlideSlot = 2;

// Fills the page pictures of a language: slot 0 the welcome picture, 1 the update picture, 2 to 7
// the progress page's slides. False for a language the program has no pictures for (slots stay null).
// The slides, shown only once the installation runs, are drawn on another thread: slots 2 to 7 may
// be read only after slidesDrawn has finished (they stay null when the result is false).
bool LoadPagePictures(uint32_t language, std::array<QImage, kPagePictureCount>& pictures,
                      std::future<void>& slidesDrawn);

// Makes the compiled-in resources (pictures, dialog texts, agreements, fonts) available; called by
// every function here and safe to call again.
void InitializeUiResources();

}  // namespace zavro::app
