// Where a frame lands in an output of a given size under each scaling mode, and points of the output
// mapped back to frame pixels (the mouse).
#pragma once

#include <cstdint>

namespace plat {

// Where the frame lands in an output of outw × outh pixels: the largest rectangle of the frame's
// aspect that fits, centred, the rest left as black bars.
struct Viewport {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport fitviewport(int32_t outw, int32_t outh, int32_t framew, int32_t frameh);

// How the frame fills the output. `sharp` (the default): the largest rectangle that fits, every
// frame pixel covering the same area with a blend only at the edges between frame pixels. `pixel`:
// the same rectangle by a plain nearest-neighbour stretch, no blends (at a fractional scale some
// pixels are a column or row wider than others). `integer`: the largest whole multiple of the frame
// that fits, centred, with bars all round; an output smaller than the frame is fitted as by `sharp`.
enum class ScaleMode { sharp, pixel, integer };
// Where the frame lands in an output of outw × outh pixels in that mode.
Viewport scaledviewport(ScaleMode mode, int32_t outw, int32_t outh, int32_t framew, int32_t frameh);

// A point of that output in frame coordinates: the frame pixel drawn there (sampled at the output
// pixel's centre); points over the bars are clamped to the frame's edge.
void outputtoframe(const Viewport& v, int32_t framew, int32_t frameh, int32_t ox, int32_t oy, int32_t& fx,
                   int32_t& fy);
// A point of a window of winw × winh whose drawable has outw × outh pixels (they differ on HiDPI
// screens) in frame coordinates, with the frame placed as `mode` places it.
void windowpointtoframe(int32_t winw, int32_t winh, int32_t outw, int32_t outh, int32_t framew, int32_t frameh,
                        int32_t wx, int32_t wy, int32_t& fx, int32_t& fy, ScaleMode mode = ScaleMode::sharp);

} // namespace plat
