// Presentation of 8-bit frames in the main window: palette conversion, scaling with black bars, pacing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace plat {

struct Window;

// Sets up a renderer and a streaming texture of width × height on the window. Full screen keeps
// 4:3 with black bars and even, sharp pixels; windowed shows the frame in an ordinary window.
bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen);
void videoclose();
bool videoisopen();

// Converts the frame through the palette and uploads it, waits for its slot of a steady 60 frames
// per second, and presents it (no pacing under the dummy driver unless forced with setpacing).
void videopresent(const Surface& frame, const PaletteEntries& palette);
// A new hardware palette: the last presented frame is shown again at once in the new colours.
// Back-to-back palette changes (the steps of a fade) are shown about 3 ms apart on a real display.
void videopalette(const PaletteEntries& palette);
void setpacing(bool on);
// Whether presents wait for the display's vertical blank (the default) or only for our own timer.
void setvsync(bool on);
bool vsyncwanted();
// The integer pre-scale and smooth final step is used on accelerated renderers; this forces it on a
// software renderer too (tests of that path).
void setsmoothscaling(bool on);

// Where the frame lands in an output of outw × outh pixels: the largest rectangle of the frame's
// aspect that fits, centred, the rest left as black bars.
struct Viewport {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport fitviewport(int32_t outw, int32_t outh, int32_t framew, int32_t frameh);
// A point of that output in frame coordinates; points over the bars are clamped to the frame's edge.
void outputtoframe(const Viewport& v, int32_t framew, int32_t frameh, int32_t ox, int32_t oy, int32_t& fx,
                   int32_t& fy);

// The schedule of a paced call: deadline n lies at anchor + n × period (period = num / den seconds),
// so no drift builds up. A call more than 100 ms behind its deadline starts a new grid at once
// instead of rushing through the missed slots.
class PaceSchedule {
public:
    PaceSchedule(uint64_t num, uint64_t den) : num_(num), den_(den) {}
    // For a clock reading `now` of a clock ticking `freq` times a second: the reading to wait for
    // before going on (now or earlier: go at once).
    uint64_t due(uint64_t now, uint64_t freq);
    void reset() { started_ = false; }

private:
    uint64_t num_, den_;
    bool started_ = false;
    uint64_t anchor_ = 0, count_ = 0;
};

// Window coordinates to frame coordinates: the scaling and the bars taken out, positions over the
// bars clamped to the picture's edge.
void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
// Alt+Enter: full screen <-> a resizable 4:3 window.
void togglefullscreen();

// The last presented frame as 0x00RRGGBB pixels, row by row (tests and screenshots).
const std::vector<uint32_t>& lastframe();
// What the renderer last put in the window, bars and scaling included, as 0x00RRGGBB pixels of
// w × h (tests). Empty when nothing can be read back.
std::vector<uint32_t> readscreen(int32_t& w, int32_t& h);

} // namespace plat
