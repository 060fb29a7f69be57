// Display set-up and presentation: the flipping chain or the windowed drawing surface, and sprite records.
#include "display/display.h"

#include <new>

#include "display/blit.h"
#include "display/palette.h"
#include "display/pixels.h"
#include "platform/core/exitprocs.h"
#include "platform/video/video.h"

TSprite primary;
TSprite backbuffer;
bool fullscreen = false;
bool displayopen = false;
int32_t bitsperpixel = 8;
plat::Window* displaywindow = nullptr;
std::unique_ptr<plat::Palette> hwpalette;

namespace {

// The one colour depth our full-screen display offers.
constexpr int32_t fullscreendepth = 8;

std::shared_ptr<plat::Surface> makesurface(int32_t width, int32_t height, int32_t bytesperpixel) {
    if (width <= 0 || height <= 0)
        return nullptr;
    try {
        auto s = std::make_shared<plat::Surface>(width, height, bytesperpixel, false);
        if (s->width() != width || s->height() != height)
            return nullptr;  // too large for the surface layer
        return s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool fullscreensetup(plat::Window* window, int32_t width, int32_t height, int32_t depth, uint8_t backbuffers) {
    if (displayopen)
        return false;
    // The only mode we can set is the 8-bit palettised one; anything else fails like an unsupported mode.
    if (depth != fullscreendepth || width <= 0 || height <= 0)
        return false;
    auto front = makesurface(width, height, 1);
    std::shared_ptr<plat::Surface> back;
    if (backbuffers >= 1)
        back = makesurface(width, height, 1);
    if (!front || (backbuffers >= 1 && !back))
        return false;
    if (!plat::videoopen(window, width, height, true))
        return false;

    hwpalette = std::make_unique<plat::Palette>();  // starts all black

    primary = TSprite{};
    primary.width = width;
    primary.height = height;
    primary.surface = front;
    primary.surface2 = front;
    backbuffer = primary;
    if (back) {
        backbuffer.surface = back;
        backbuffer.surface2 = back;
    }
    plat::videopalette(hwpalette->entries());

    bitsperpixel = depth;
    selectdepth(depth);
    fullscreen = true;
    displayopen = true;
    return true;
}

bool windowedsetup(plat::Window* window, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return false;
    if (!plat::videoopen(window, width, height, false))
        return false;
    // Our windowed display presents 8-bit frames through `shownpalette`: it reports depth 8.
    bitsperpixel = 8;
    selectdepth(bitsperpixel);
    primary = TSprite{};
    createsprite(primary, width, height, false);
    clearsprite(primary, 0);
    backbuffer = primary;
    fullscreen = false;
    displayopen = true;
    return true;
}

// One page flip of the chain. Without a back buffer the front is the drawing surface itself: it is
// shown as it is and the flip reports failure, as a non-flipping surface does.
plat::Result flipchain() {
    if (!primary.surface)
        return plat::Result::invalidparams;
    plat::Result r;
    if (!backbuffer.surface || backbuffer.surface == primary.surface)
        r = primary.surface->islost() == plat::Result::ok ? plat::Result::invalidparams : plat::Result::surfacelost;
    else
        r = primary.surface->flip(*backbuffer.surface);
    if (primary.surface->islost() == plat::Result::ok)
        plat::videopresent(*primary.surface, hwpalette ? hwpalette->entries() : shownpalette);
    return r;
}

} // namespace

bool initdisplay(plat::Window* window, int32_t width, int32_t height, int32_t bpp, uint8_t backbuffers,
                 bool fullscreenmode) {
    displaywindow = window;
    if (fullscreenmode)
        return fullscreensetup(window, width, height, bpp, backbuffers);
    return windowedsetup(window, width, height);
}

void closedisplay() {
    if (!displayopen)
        return;
    displayopen = false;
    // The screen goes back to the desktop now; the surfaces and the palette object stay held.
    plat::videoclose();
}

void flip() {
    if (!displayopen)
        return;
    if (fullscreen) {
        if (flipchain() == plat::Result::surfacelost) {
            restoresprite(primary);
            flipchain();
        }
        return;
    }
    // Windowed: the drawing surface is copied to the window; there is no recovery on this path.
    if (primary.surface && primary.surface->islost() == plat::Result::ok)
        plat::videopresent(*primary.surface, shownpalette);
}

void createsprite(TSprite& sprite, int32_t width, int32_t height, bool systemmemory) {
    sprite.width = width;
    sprite.height = height;
    sprite.kind = 0;
    sprite.surface.reset();
    sprite.surface2.reset();
    if (width <= 0 || height <= 0)
        return;
    std::shared_ptr<plat::Surface> s;
    try {
        s = std::make_shared<plat::Surface>(width, height, bitsperpixel > 8 ? 2 : 1, systemmemory);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (s->width() != width || s->height() != height)
        return;  // refused by the surface layer as too large
    const plat::ColorKey key{0, 0};
    s->setcolorkey(plat::ckey_destblt, key);
    s->setcolorkey(plat::ckey_srcblt, key);
    sprite.surface = s;
    sprite.surface2 = s;
}

void freesprites(TSprite* first, int32_t lastindex) {
    if (first == nullptr || lastindex < 0)
        return;
    for (int32_t i = 0; i <= lastindex; ++i) {
        if (first[i].surface)
            first[i] = TSprite{};
    }
}

void initdisplaymodule() {
    selectdepth(8);
    plat::addexitproc(closedisplay);
}
