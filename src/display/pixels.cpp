// Pixel and line primitives for 8- and 16-bit surfaces, and the small integer and rectangle routines.
#include "display/pixels.h"

#include <cstring>

// Reads and writes single pixels and sloped lines straight in surface memory, while horizontal and
// vertical lines become fills through the surface's blt. Three function pointers, switched
// together by selectdepth, lead to the routines for the current depth. Direct access goes through
// a tlocked, whose at checks each address before use, so a missing surface or a failed lock turns
// writes into nothing and reads into 0.
putpixelproc putpixel = putpixel8;
getpixelproc getpixel = getpixel8;
drawlineproc drawline = drawline8;

namespace {

// A locked surface for the span of one routine; `bits` is null when the lock failed.
class tlocked {
public:
    explicit tlocked(TSprite& sprite) : surface_(sprite.surface.get()) {
        // The reset covers a failing lock that has already written to bits_; both at and the
        // destructor take null to mean not locked.
        if (surface_ && surface_->lock(bits_, pitch_) != plat::Result::ok)
            bits_ = nullptr;
    }
    ~tlocked() {
        if (bits_)
            surface_->unlock();
    }
    // A copy would unlock the same surface a second time.
    tlocked(const tlocked&) = delete;
    tlocked& operator=(const tlocked&) = delete;

    // Address of pixel (x, y) of `size` bytes, or null when it is not wholly inside the surface.
    uint8_t* at(int32_t x, int32_t y, int32_t size) const {
        // The column test is in bytes: with size 2 and 1280 row bytes, x = 639 ends exactly at
        // 1280 and fits, while 640 is refused. The 64-bit product keeps a huge x from overflowing.
        if (!bits_ || x < 0 || y < 0 || y >= surface_->height() || int64_t{x} * size + size > surface_->rowbytes())
            return nullptr;
        return bits_ + static_cast<int64_t>(y) * pitch_ + static_cast<int64_t>(x) * size;
    }

private:
    plat::Surface* surface_;
    uint8_t* bits_ = nullptr;
    int32_t pitch_ = 0;
};

void put(const tlocked& l, int32_t x, int32_t y, uint16_t colour, int32_t size) {
    if (uint8_t* p = l.at(x, y, size)) {
        if (size == 1)
            *p = static_cast<uint8_t>(colour);
        else
            std::memcpy(p, &colour, 2);
    }
}

void drawlinesized(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t size) {
    // With the ends ordered by y the loops only ever step y upwards in value; x goes either way
    // through s.
    if (y2 < y1) {
        swap(x1, x2);
        swap(y1, y2);
    }
    const int64_t dx = int64_t{x2} - x1;
    const int32_t s = dx >= 0 ? 1 : -1;
    const int64_t adx = dx >= 0 ? dx : -dx;
    const int64_t dy = int64_t{y2} - y1;
    if (adx == 0) {
        vline(sprite, x1, y1, y2, colour);
        return;
    }
    if (dy == 0) {
        hline(sprite, x1, x2, y1, colour);
        return;
    }
    // Drawn only when wholly inside, with the top row and left column excluded; no clipping.
    if (!(y1 > 0 && y2 < sprite.height && min(x1, x2) > 0 && max(x1, x2) < sprite.width))
        return;
    tlocked l(sprite);
    int32_t x = x1, y = y1;
    // e gathers the shorter distance at each step and moves that axis once it reaches the longer
    // one. From (1, 1) to (5, 3) this draws (1, 1), (2, 1), (3, 2) and (4, 2); the end with the
    // larger y is left out.
    int64_t e = 0;
    if (adx >= dy) {
        for (int64_t k = 0; k < adx; ++k) {
            put(l, x, y, colour, size);
            e += dy;
            if (e >= adx) {
                e -= adx;
                ++y;
            }
            x += s;
        }
    } else {
        for (int64_t k = 0; k < dy; ++k) {
            put(l, x, y, colour, size);
            e += adx;
            if (e >= dy) {
                e -= dy;
                x += s;
            }
            ++y;
        }
    }
}

} // namespace

void selectdepth(int32_t depth) {
    if (depth == 8) {
        putpixel = putpixel8;
        getpixel = getpixel8;
        drawline = drawline8;
    } else {
        putpixel = putpixel16;
        getpixel = getpixel16;
        drawline = drawline16;
    }
}

void putpixel8(TSprite& sprite, int32_t x, int32_t y, uint16_t colour) {
    tlocked l(sprite);
    put(l, x, y, colour, 1);
}

void putpixel16(TSprite& sprite, int32_t x, int32_t y, uint16_t colour) {
    // The sprite's own size is tested here, since at knows only the surface; putpixel8 relies on
    // at alone.
    if (x < 0 || x >= sprite.width || y < 0 || y >= sprite.height)
        return;
    tlocked l(sprite);
    put(l, x, y, colour, 2);
}

uint16_t getpixel8(TSprite& sprite, int32_t x, int32_t y) {
    tlocked l(sprite);
    const uint8_t* p = l.at(x, y, 1);
    return p ? *p : 0;
}

uint16_t getpixel16(TSprite& sprite, int32_t x, int32_t y) {
    tlocked l(sprite);
    const uint8_t* p = l.at(x, y, 2);
    uint16_t v = 0;
    if (p)
        std::memcpy(&v, p, 2);
    return v;
}

void drawline8(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    drawlinesized(sprite, x1, y1, x2, y2, colour, 1);
}

void drawline16(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    drawlinesized(sprite, x1, y1, x2, y2, colour, 2);
}

void hline(TSprite& sprite, int32_t x1, int32_t x2, int32_t y, int32_t colour) {
    if (x2 < x1)
        swap(x1, x2);
    // Row 0 is not filled. On a sprite 640 wide, -5 to 700 is cut to 0 to 640, and equal ends give
    // an empty rectangle.
    if (y <= 0 || x1 >= sprite.width || x2 < 0 || !sprite.surface)
        return;
    const int32_t left = x1 < 0 ? 0 : x1;
    const int32_t right = x2 > sprite.width ? sprite.width : x2;
    if (y == INT32_MAX)
        return;  // y + 1 would not fit; such a row is outside every surface anyway
    sprite.surface->blt(plat::Rect{left, y, right, y + 1}, static_cast<uint32_t>(colour));
}

void vline(TSprite& sprite, int32_t x, int32_t y1, int32_t y2, int32_t colour) {
    if (y2 < y1)
        swap(y1, y2);
    if (x <= 0 || y1 >= sprite.height || y2 < 0 || !sprite.surface)
        return;
    const int32_t top = y1 < 0 ? 0 : y1;
    const int32_t bottom = y2 > sprite.height ? sprite.height : y2;
    // x + 1 below would overflow.
    if (x == INT32_MAX)
        return;
    sprite.surface->blt(plat::Rect{x, top, x + 1, bottom}, static_cast<uint32_t>(colour));
}

int32_t min(int32_t a, int32_t b) { return b < a ? b : a; }
int32_t max(int32_t a, int32_t b) { return b > a ? b : a; }

void swap(int32_t& a, int32_t& b) {
    const int32_t t = a;
    a = b;
    b = t;
}

bool overlap(const trect& a, const trect& b) {
    // Edges belong to both rectangles, so a right edge of 9 meets a left edge of 9 but not one of
    // 10.
    return b.left <= a.right && b.right >= a.left && b.top <= a.bottom && b.bottom >= a.top;
}
