// Small helpers for the display tests: sprites filled with a pattern, pixel reads, whole-memory snapshots.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/blit.h"
#include "display/display.h"

// A sprite made by createsprite and filled with one colour.
inline TSprite filledsprite(int32_t w, int32_t h, uint8_t colour) {
    TSprite s;
    createsprite(s, w, h, true);
    clearsprite(s, colour);
    return s;
}

// A record over a surface of the given depth, as createsprite makes at that display depth.
inline TSprite spriteofdepth(int32_t w, int32_t h, int32_t bytesperpixel) {
    TSprite s;
    s.width = w;
    s.height = h;
    s.surface = std::make_shared<plat::Surface>(w, h, bytesperpixel, true);
    s.surface2 = s.surface;
    return s;
}

inline uint8_t at(const TSprite& s, int32_t x, int32_t y) { return s.surface->row(y)[x]; }
inline uint16_t at16(const TSprite& s, int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, s.surface->row(y) + 2 * x, 2);
    return v;
}

// Every byte of the surface, the padding past each row included.
inline std::vector<uint8_t> memoryof(const TSprite& s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.surface->height(); ++y)
        out.insert(out.end(), s.surface->row(y), s.surface->row(y) + s.surface->pitch());
    return out;
}

// Fills each pixel with f(x, y).
template <class F>
void paint(TSprite& s, F f) {
    for (int32_t y = 0; y < s.surface->height(); ++y)
        for (int32_t x = 0; x < s.surface->width(); ++x)
            s.surface->row(y)[x] = static_cast<uint8_t>(f(x, y));
}
