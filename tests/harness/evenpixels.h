// What a window shows of a 640 × 480 frame with even pixels, worked out independently of the game's
// scaler: each window pixel is the frame averaged over the window pixel's own extent (the frame pixel
// under its centre where the window is smaller than the frame). Tests compare the presented window
// with this, channel by channel, within rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/video.h"

namespace evenpixels {

// The frame pixels one window pixel covers along an axis, with their shares of it.
inline std::vector<std::pair<int32_t, double>> cover(int32_t o, int32_t out, int32_t frame) {
    if (out < frame)
        return {{static_cast<int32_t>((2 * int64_t{o} + 1) * frame / (2 * int64_t{out})), 1.0}};
    const double a = static_cast<double>(o) * frame / out, b = static_cast<double>(o + 1) * frame / out;
    std::vector<std::pair<int32_t, double>> parts;
    for (auto k = static_cast<int32_t>(std::floor(a)); k < b && k < frame; ++k)
        parts.push_back({k, (std::min(b, k + 1.0) - std::max(a, static_cast<double>(k))) / (b - a)});
    return parts;
}

// Whether the window (w × h, 0x00RRGGBB) shows the frame (640 × 480, 0x00RRGGBB) letterboxed with
// even pixels and black bars, every channel within `tolerance`; `why` names the first pixel that does not.
inline bool showsframe(const std::vector<uint32_t>& window, int32_t w, int32_t h, const std::vector<uint32_t>& frame,
                       std::string& why, int tolerance = 2) {
    constexpr int32_t fw = 640, fh = 480;
    if (window.size() != static_cast<size_t>(w) * h || frame.size() != static_cast<size_t>(fw) * fh) {
        why = "nothing to compare";
        return false;
    }
    const plat::Viewport v = plat::fitviewport(w, h, fw, fh);
    std::vector<std::vector<std::pair<int32_t, double>>> across(static_cast<size_t>(v.w));
    for (int32_t x = 0; x < v.w; ++x)
        across[static_cast<size_t>(x)] = cover(x, v.w, fw);
    for (int32_t oy = 0; oy < h; ++oy) {
        const bool inrows = oy >= v.y && oy < v.y + v.h;
        const auto down = inrows ? cover(oy - v.y, v.h, fh) : std::vector<std::pair<int32_t, double>>{};
        for (int32_t ox = 0; ox < w; ++ox) {
            const uint32_t got = window[static_cast<size_t>(oy) * w + ox];
            uint32_t want = 0;
            if (inrows && ox >= v.x && ox < v.x + v.w) {
                double c[3] = {0, 0, 0};
                for (const auto& [fy, sy] : down)
                    for (const auto& [fx, sx] : across[static_cast<size_t>(ox - v.x)])
                        for (int ch = 0; ch < 3; ++ch)
                            c[ch] += sy * sx * static_cast<double>(frame[static_cast<size_t>(fy) * fw + fx] >> (16 - 8 * ch) & 0xFF);
                want = static_cast<uint32_t>(std::lround(c[0])) << 16 | static_cast<uint32_t>(std::lround(c[1])) << 8 |
                       static_cast<uint32_t>(std::lround(c[2]));
            }
            for (int ch = 0; ch < 3; ++ch) {
                const int g = static_cast<int>(got >> (16 - 8 * ch) & 0xFF), e = static_cast<int>(want >> (16 - 8 * ch) & 0xFF);
                if (std::abs(g - e) > tolerance) {
                    why = "window pixel " + std::to_string(ox) + "," + std::to_string(oy) + " of " + std::to_string(w) + "x" +
                          std::to_string(h) + " shows " + std::to_string(got) + ", the frame gives " + std::to_string(want);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace evenpixels
