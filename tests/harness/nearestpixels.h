// What a window shows of a 640 × 480 frame stretched by nearest neighbour into a given rectangle,
// worked out independently of the game's scaler: each window pixel in the rectangle shows the frame
// pixel under the window pixel's centre, every other window pixel is black. Tests compare the
// presented window with this exactly: there are no blends to round.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video.h"

namespace nearestpixels {

// The frame pixel under the centre of pixel `o` of a rectangle `out` pixels long showing `frame` pixels.
inline int32_t under(int32_t o, int32_t out, int32_t frame) {
    return static_cast<int32_t>(std::floor((o + 0.5) * frame / out));
}

// Whether the window (w × h, 0x00RRGGBB) shows the frame (640 × 480, 0x00RRGGBB) stretched by
// nearest neighbour into `v`, with black all around it; `why` names the first pixel that does not.
inline bool showsframe(const std::vector<uint32_t>& window, int32_t w, int32_t h, const std::vector<uint32_t>& frame,
                       const plat::Viewport& v, std::string& why) {
    constexpr int32_t fw = 640, fh = 480;
    if (window.size() != static_cast<size_t>(w) * h || frame.size() != static_cast<size_t>(fw) * fh || v.w <= 0 ||
        v.h <= 0) {
        why = "nothing to compare";
        return false;
    }
    for (int32_t oy = 0; oy < h; ++oy)
        for (int32_t ox = 0; ox < w; ++ox) {
            const bool inside = ox >= v.x && ox < v.x + v.w && oy >= v.y && oy < v.y + v.h;
            const uint32_t want =
                inside ? frame[static_cast<size_t>(under(oy - v.y, v.h, fh)) * fw + under(ox - v.x, v.w, fw)] : 0;
            const uint32_t got = window[static_cast<size_t>(oy) * w + ox];
            if (got != want) {
                why = "window pixel " + std::to_string(ox) + "," + std::to_string(oy) + " of " + std::to_string(w) + "x" +
                      std::to_string(h) + " shows " + std::to_string(got) + ", the frame gives " + std::to_string(want);
                return false;
            }
        }
    return true;
}

} // namespace nearestpixels
