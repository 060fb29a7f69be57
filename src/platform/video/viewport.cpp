// Where the frame lands in an output of any shape, and output or window points back in the frame.
#include <algorithm>
#include <climits>

#include "platform/video/video.h"

namespace plat {

Viewport fitviewport(int32_t outw, int32_t outh, int32_t framew, int32_t frameh) {
    if (outw <= 0 || outh <= 0 || framew <= 0 || frameh <= 0)
        return {};
    Viewport v;
    if (int64_t{outw} * frameh >= int64_t{outh} * framew) {  // wider than the frame: bars left and right
        v.h = outh;
        v.w = static_cast<int32_t>(int64_t{outh} * framew / frameh);
    } else {  // taller: bars above and below
        v.w = outw;
        v.h = static_cast<int32_t>(int64_t{outw} * frameh / framew);
    }
    v.x = (outw - v.w) / 2;
    v.y = (outh - v.h) / 2;
    return v;
}

Viewport scaledviewport(ScaleMode mode, int32_t outw, int32_t outh, int32_t framew, int32_t frameh) {
    if (mode != ScaleMode::integer || framew <= 0 || frameh <= 0)
        return fitviewport(outw, outh, framew, frameh);
    const int32_t k = std::min(outw / framew, outh / frameh);
    if (k < 1)  // smaller than the frame: no whole multiple fits
        return fitviewport(outw, outh, framew, frameh);
    Viewport v;
    v.w = framew * k;
    v.h = frameh * k;
    v.x = (outw - v.w) / 2;
    v.y = (outh - v.h) / 2;
    return v;
}

void outputtoframe(const Viewport& v, int32_t framew, int32_t frameh, int32_t ox, int32_t oy, int32_t& fx,
                   int32_t& fy) {
    if (v.w <= 0 || v.h <= 0) {
        fx = std::clamp(ox, 0, std::max(framew - 1, 0));
        fy = std::clamp(oy, 0, std::max(frameh - 1, 0));
        return;
    }
    const int64_t dx = std::clamp<int64_t>(int64_t{ox} - v.x, 0, v.w - 1);
    const int64_t dy = std::clamp<int64_t>(int64_t{oy} - v.y, 0, v.h - 1);
    // The frame pixel under the output pixel's centre.
    fx = static_cast<int32_t>((2 * dx + 1) * framew / (2 * int64_t{v.w}));
    fy = static_cast<int32_t>((2 * dy + 1) * frameh / (2 * int64_t{v.h}));
}

void windowpointtoframe(int32_t winw, int32_t winh, int32_t outw, int32_t outh, int32_t framew, int32_t frameh,
                        int32_t wx, int32_t wy, int32_t& fx, int32_t& fy, ScaleMode mode) {
    int64_t ox = wx, oy = wy;
    if (winw > 0 && winh > 0 && outw > 0 && outh > 0) {
        // The centre of the window pixel, in drawable pixels.
        ox = (int64_t{wx} * 2 + 1) * outw / (int64_t{winw} * 2);
        oy = (int64_t{wy} * 2 + 1) * outh / (int64_t{winh} * 2);
    }
    const auto clamp32 = [](int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); };
    outputtoframe(scaledviewport(mode, outw, outh, framew, frameh), framew, frameh, clamp32(ox), clamp32(oy), fx, fy);
}

} // namespace plat
