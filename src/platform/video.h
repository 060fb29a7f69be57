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

// Converts the frame through the palette, uploads and presents it, then holds a steady 60 frames
// per second (no pacing under the dummy driver unless forced with setpacing).
void videopresent(const Surface& frame, const PaletteEntries& palette);
// A new hardware palette: the last presented frame is shown again at once in the new colours.
void videopalette(const PaletteEntries& palette);
void setpacing(bool on);

// Window coordinates to frame coordinates: the scaling and the bars taken out, positions over the
// bars clamped to the picture's edge.
void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
// Alt+Enter: full screen <-> a resizable 4:3 window.
void togglefullscreen();

// The last presented frame as 0x00RRGGBB pixels, row by row (tests and screenshots).
const std::vector<uint32_t>& lastframe();

} // namespace plat
