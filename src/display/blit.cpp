// Sprite blits with clipping and colour keys, and whole-surface colour fills.
#include "display/blit.h"

#include <algorithm>
#include <limits>

#include "display/palette.h"

namespace {

// keymode -> bltfast flags; the wait flag is always added.
constexpr uint32_t keyflags[3] = {
    plat::bltfast_nocolorkey | plat::bltfast_wait,
    plat::bltfast_srccolorkey | plat::bltfast_wait,
    plat::bltfast_destcolorkey | plat::bltfast_wait,
};

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One bltfast, and after a lost surface both surfaces restored and the copy tried once more.
void blitwithretry(TSprite& dest, int32_t x, int32_t y, TSprite& src, const plat::Rect& r, uint8_t keymode) {
    if (!dest.surface2 || keymode > 2)
        return;  // no destination, or a key mode the table does not have: nothing is drawn
    const uint32_t flags = keyflags[keymode];
    if (dest.surface2->bltfast(x, y, *src.surface, r, flags) == plat::Result::surfacelost) {
        restoresprite(dest);
        restoresprite(src);
        dest.surface2->bltfast(x, y, *src.surface, r, flags);
    }
}

} // namespace

void drawsprite(TSprite& dest, int32_t x, int32_t y, TSprite& src, bool centred, uint8_t keymode) {
    if (!src.surface)
        return;
    // 64-bit arithmetic throughout: positions far off the surface must not wrap around into it.
    int64_t px = x, py = y;
    if (centred) {
        px -= src.width / 2;
        py -= src.height / 2;
    }
    int64_t left = 0, top = 0;
    if (px < 0) {
        left = -px;
        px = 0;
    }
    if (py < 0) {
        top = -py;
        py = 0;
    }
    int64_t right = src.width;
    if (left + dest.width - px < right)
        right = left + dest.width - px;
    int64_t bottom = src.height;
    if (top + dest.height - py < bottom)
        bottom = top + dest.height - py;
    // An empty or outside rectangle is refused by bltfast; clamping keeps it refused.
    const plat::Rect r{clamp32(left), clamp32(top), clamp32(right), clamp32(bottom)};
    blitwithretry(dest, clamp32(px), clamp32(py), src, r, keymode);
}

void drawspritepart(TSprite& dest, int32_t x, int32_t y, TSprite& src, const plat::Rect& r, bool centred,
                    uint8_t keymode) {
    if (!src.surface)
        return;
    int64_t px = x, py = y;
    if (centred) {
        px -= src.width / 2;  // halves of the whole picture, not of the rectangle
        py -= src.height / 2;
    }
    // No clipping: a rectangle that does not fit both surfaces is refused by the surface layer.
    blitwithretry(dest, clamp32(px), clamp32(py), src, r, keymode);
}

void clearsprite(TSprite& sprite, uint16_t colour) {
    if (!sprite.surface)
        return;
    const plat::Rect r{0, 0, sprite.width, sprite.height};
    if (sprite.surface->blt(r, colour) == plat::Result::surfacelost) {
        sprite.surface->restore();  // no refill: the fill follows
        sprite.surface->blt(r, colour);
    }
}
