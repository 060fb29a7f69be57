// Night-time backdrop pieces shared by the scenery, the title and the menu screens.
#pragma once

#include "canvas.h"

namespace art {

// A vertical gradient sky from `top` to `low` over the whole canvas.
void night_sky(cairo_t* cr, double w, double h, colour top, colour low);
// Twinkling stars above `floor`; when `wrap` is set the field repeats every `w` pixels.
void stars(cairo_t* cr, double w, double floor, int count, uint32_t seed);
// A moon with craters and a halo.
void moon(cairo_t* cr, double x, double y, double r);
// A row of city blocks from x0 to x1 standing on `base`, with lit windows; drawn once more at
// ±`wrap` when wrap is non-zero so a tile stays seamless.
void skyline(cairo_t* cr, double x0, double x1, double base, double lo, double hi, colour body, colour lit,
             double windows, uint32_t seed, double wrap = 0);

} // namespace art
