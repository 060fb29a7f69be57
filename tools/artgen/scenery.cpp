// The three scrolling sceneries (alley wall, grate works, rooftops), the road track and the shared
// night backdrop pieces. Everything that can cross the tile edge is drawn again one tile to each side.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "backdrops.h"
#include "pictures.h"

namespace art {
namespace {

const colour dark = ink::outline;

// Draws `piece` at x and one tile-width to either side so nothing is cut at the seam.
void tiled(const std::function<void(double)>& piece, double x) {
    // The tile width is fixed at 640 here, so code that wraps at another distance makes its own
    // copies, as stars and skyline do. The piece runs three times before tiled returns, which is
    // why callers can capture locals by reference. Anything random must be settled before the call
    // or reseeded inside the piece; otherwise the part cut off at x 640 would not match the part
    // that reappears at 0.
    for (double dx : {-640.0, 0.0, 640.0})
        piece(x + dx);
}

// Builds the path and leaves colour and fill to the caller. The four tips lie r from the centre
// and the notches between them at 0.22 r on both axes, so r = 10 gives tips at 10 and notches at
// 2.2, 2.2, which makes thin rays.
void star_shape(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y - r);
    cairo_line_to(cr, x + r * 0.22, y - r * 0.22);
    cairo_line_to(cr, x + r, y);
    cairo_line_to(cr, x + r * 0.22, y + r * 0.22);
    cairo_line_to(cr, x, y + r);
    cairo_line_to(cr, x - r * 0.22, y + r * 0.22);
    cairo_line_to(cr, x - r, y);
    cairo_line_to(cr, x - r * 0.22, y - r * 0.22);
    cairo_close_path(cr);
}

// Neon lettering on a wall: a glow, a dark tube outline and a bright core.
void neon_text(cairo_t* cr, const char* text, double x, double y, double size, colour c, font f, double angle = 0) {
    // The origin moves to the start of the baseline before the turn, so the text swings about its
    // left end. Since y runs downwards, a negative angle lifts the right end: -0.12 is a tilt of
    // about 7 degrees.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    use_font(cr, f, size);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text);
    // Four strokes, 20, 15, 10 and 5 wide, follow the same outline. The outer rim gets one layer
    // at 0.12, while next to the letters all four stack up to 1 - 0.88^4, about 0.4, so the glow
    // fades outwards. Each pass must preserve the path for the next.
    for (int i = 4; i >= 1; --i) {
        set(cr, c, 0.12);
        cairo_set_line_width(cr, i * 5);
        cairo_stroke_preserve(cr);
    }
    set(cr, dark);
    // A stroke is centred on the outline, so half of its 5 pixels falls inside the letters. The
    // fill that follows covers that half and leaves a dark rim of 2.5 pixels; with the two
    // swapped, the letters would come out thinner.
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    set(cr, c);
    cairo_fill_preserve(cr);
    set(cr, shade(c, 1.6));
    cairo_set_line_width(cr, 1.2);
    // The plain stroke clears the path at last. Cairo does not keep the path in the saved state,
    // so the restore below would not remove a leftover and it would join the caller's next shape.
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace

// Covers the whole area, so it has to come before anything else on the canvas. h ends both the
// rectangle and the gradient, so `low` is reached at the bottom edge.
void night_sky(cairo_t* cr, double w, double h, colour top, colour low) {
    vgradient(cr, 0, top, h, low);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
}

// w is both the spread and the wrap distance, so pass the tile width. The parameter `floor` hides
// the function of that name, hence the std:: on the rounding calls below. All stars share one
// generator: a larger count keeps the earlier stars in place, but an extra draw inside the loop
// moves every star after it.
void stars(cairo_t* cr, double w, double floor, int count, uint32_t seed) {
    rng r(seed);
    for (int i = 0; i < count; ++i) {
        // The second random factor pulls stars towards the top of the sky: a height of 100 times
        // 0.5 lands at 50. None ends up below `floor`.
        double x = r.range(0, w), y = r.range(0, floor) * r.range(0.3, 1.0), size = r.range(0.8, 1.8);
        int kind = r.below(12);
        colour c = kind == 0 ? hex(0xFFE8A0) : kind == 1 ? hex(0xA8E8FF) : hex(0xF0E8FF);
        for (double dx : {-w, 0.0, w}) {
            // Kinds 0 and 1, two out of twelve, become pointed stars in yellow or blue; the rest
            // are plain squares.
            if (kind < 2) {
                star_shape(cr, x + dx, y, size * 3.2);
                set(cr, c);
                cairo_fill(cr);
            } else {
                // Rounding to whole pixels keeps these tiny squares sharp, as antialiasing would
                // otherwise smear them over their neighbours.
                cairo_rectangle(cr, std::floor(x + dx), std::floor(y), size > 1.4 ? 2 : 1, size > 1.4 ? 2 : 1);
                set(cr, c, 0.9);
                cairo_fill(cr);
            }
        }
    }
}

// Draws a single copy with no wrap, so the caller must keep the disc and its glow of 3.2 r clear
// of the tile edges. The glow goes first so that the disc covers its middle.
void moon(cairo_t* cr, double x, double y, double r) {
    glow(cr, x, y, r * 3.2, hex(0xFFF0C0), 0.35);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    // The small inner circle sits up and to the left by 0.35 r, which puts the bright spot off
    // centre and makes the flat disc look round.
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.99, 0.9);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.96, 0.86, 0.6);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern while it is the source, so ours can be
    // dropped here; without this call each moon would leak one.
    cairo_pattern_destroy(p);
    // Offsets and radius are fractions of r, so the craters scale with the moon. With r = 44 the
    // first lies 13.2 left and 8.8 up, with a radius of 7.9. All four stay inside the disc.
    const double craters[][3] = {{-0.3, -0.2, 0.18}, {0.35, 0.1, 0.12}, {-0.05, 0.45, 0.14}, {0.25, -0.45, 0.08}};
    for (const auto& c : craters) {
        // Starting a new sub-path stops cairo from joining this arc to the previous one with a
        // line, so one fill can paint all the craters.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + c[0] * r, y + c[1] * r, c[2] * r, 0, 2 * M_PI);
    }
    set(cr, hex(0xE2C890));
    cairo_fill(cr);
}

// Sets buildings side by side from x0 until x reaches x1, with lo and hi as the range of heights
// above base. The last building may run past x1; a nonzero wrap repeats every building one period
// to each side, so the overrun comes back in at the left. `windows` is the chance, from 0 to 1,
// that a window is lit.
void skyline(cairo_t* cr, double x0, double x1, double base, double lo, double hi, colour body, colour lit,
             double windows, uint32_t seed, double wrap) {
    rng r(seed);
    double x = x0;
    while (x < x1) {
        double bw = r.range(38, 90), bh = r.range(lo, hi);
        // Values 3 and 4 match no branch below, so those buildings keep a flat top.
        int roof = r.below(5);
        // Drawn once per building and not once per copy, so that all copies light the same
        // windows. It also keeps the number of windows from disturbing the sizes of later
        // buildings.
        uint32_t wseed = r.next();
        auto block = [&](double bx) {
            cairo_rectangle(cr, bx, base - bh, bw, bh + 1);
            if (roof == 0) {  // a spire
                cairo_move_to(cr, bx + bw * 0.3, base - bh);
                cairo_line_to(cr, bx + bw * 0.5, base - bh - 26);
                cairo_line_to(cr, bx + bw * 0.7, base - bh);
                cairo_close_path(cr);
            } else if (roof == 1) {  // an antenna mast
                cairo_rectangle(cr, bx + bw * 0.6, base - bh - 22, 2, 22);
            } else if (roof == 2) {  // a stepped top
                cairo_rectangle(cr, bx + bw * 0.2, base - bh - 10, bw * 0.6, 10);
            }
            set(cr, body);
            cairo_fill(cr);
            // The lamp has its own colour, so it waits until the body and mast have been filled as
            // one path.
            if (roof == 1) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, bx + bw * 0.6 + 1, base - bh - 23, 2.2, 0, 2 * M_PI);
                set(cr, hex(0xFF3040));
                cairo_fill(cr);
            }
            // A fresh generator on each call replays the same sequence for the wrapped copies.
            rng wr(wseed);
            // The grid starts 5 in from the left wall and 8 below the roof, and stops short of the
            // right wall and the ground. A building 50 wide gets columns at 5, 14, 23, 32 and 41,
            // the last one ending 5 from the wall.
            for (double wy = base - bh + 8; wy < base - 6; wy += 11)
                for (double wx = bx + 5; wx < bx + bw - 7; wx += 9)
                    if (wr.uniform() < windows) {
                        cairo_rectangle(cr, std::floor(wx), std::floor(wy), 4, 5);
                        set(cr, wr.below(5) == 0 ? mix(lit, hex(0x9FE8FF), 0.6) : lit, wr.range(0.55, 1.0));
                        cairo_fill(cr);
                    }
        };
        block(x);
        if (wrap != 0) {
            block(x - wrap);
            block(x + wrap);
        }
        // Neighbours overlap by up to 6 or leave a gap of up to 4. As widths start at 38, the step
        // stays positive and the loop ends.
        x += bw + r.range(-6, 4);
    }
}

// ---- wall: a brick alley wall under neon, graffiti and fire escapes, a strip of sky above ----

canvas draw_wall() {
    // Layers go on from back to front, and each block paints over the ones before it, so moving a
    // block changes what it hides.
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x0A0628), hex(0x4A1E6A));
    stars(cr, 640, 150, 90, 11);
    // The base at 150 lies 30 below the top of the wall, so the wall hides the buildings' feet.
    // The lowest roofs, at 150 - 40 = 110, still clear the coping, which starts at 116.
    skyline(cr, 0, 640, 150, 40, 110, hex(0x1E1440), hex(0xFFC860), 0.35, 21, 640);
    // the wall: from y 120 down, with a coping stone along the top
    const double top = 120;
    cairo_rectangle(cr, 0, top, 640, 480 - top);
    vgradient(cr, top, hex(0x6A2C3C), 480, hex(0x3A1626));
    cairo_fill(cr);
    // bricks
    for (int row = 0; top + row * 15 < 480; ++row) {
        double y = top + 10 + row * 15;
        // Odd rows shift by half a brick. The x loop shifts with them, so each row holds 16
        // bricks; in odd rows the last starts at 620 and runs over the edge, and its copy at -20
        // fills the gap on the left.
        double off = (row % 2) * 20;
        rng r(static_cast<uint32_t>(row * 7 + 3));
        for (double x = off; x < 640 + off; x += 40) {
            // The colour is chosen before tiled is called, so both halves of a brick cut by the
            // seam match.
            double t = r.range(0.8, 1.15);
            colour b = shade(hex(0x8A3A48), t);
            if (r.below(9) == 0)
                b = shade(hex(0x6A4A5A), t);
            tiled([&](double bx) {
                // 37 by 12 inside a cell of 40 by 15 leaves 3 pixels on each axis, where the wall
                // gradient shows through as mortar.
                cairo_rectangle(cr, bx + 1.5, y + 1.5, 37, 12);
                set(cr, b);
                cairo_fill(cr);
                cairo_rectangle(cr, bx + 2.5, y + 2, 35, 2);
                set(cr, shade(b, 1.25));
                cairo_fill(cr);
            }, x);
        }
    }
    // coping
    cairo_rectangle(cr, 0, top - 4, 640, 16);
    vgradient(cr, top - 4, hex(0xB8A8C8), top + 12, hex(0x584868));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, top - 4, 640, 16);
    set(cr, dark);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // warm pools of light from the wall lamps, and the lamps
    for (double lx : {150.0, 470.0}) {
        tiled([&](double x) {
            cairo_save(cr);
            cairo_move_to(cr, x - 12, 176);
            cairo_line_to(cr, x + 12, 176);
            cairo_line_to(cr, x + 130, 480);
            cairo_line_to(cr, x - 130, 480);
            cairo_close_path(cr);
            // The light has faded to nothing by y 420. The cone runs on to 480, but a cairo
            // gradient holds its last stop beyond its end, so nothing shows there and the lower
            // edge stays invisible.
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 176, 0, 420);
            cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.8, 0.4, 0.38);
            cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.6, 0.3, 0.0);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            glow(cr, x, 172, 70, hex(0xFFC860), 0.55);
            cairo_restore(cr);
            // lamp arm and shade
            cairo_move_to(cr, x, 150);
            cairo_line_to(cr, x, 160);
            set(cr, dark);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
            cairo_move_to(cr, x - 16, 172);
            cairo_curve_to(cr, x - 14, 156, x + 14, 156, x + 16, 172);
            cairo_close_path(cr);
            fill_outline(cr, hex(0x2A6A5A), dark, 2.5);
            ellipse(cr, x, 173, 10, 3.5);
            set(cr, hex(0xFFF4C8));
            cairo_fill(cr);
        }, lx);
    }
    // a door with a lit window, steps and a sign
    tiled([&](double x) {
        rounded_rect(cr, x, 236, 70, 124, 4);
        fill_outline(cr, hex(0x274060), dark, 3);
        rounded_rect(cr, x + 8, 244, 54, 112, 3);
        fill_outline(cr, hex(0x31507A), dark, 2);
        rounded_rect(cr, x + 18, 254, 34, 26, 3);
        fill_outline(cr, hex(0xFFD070), dark, 2);
        cairo_move_to(cr, x + 35, 254);
        cairo_line_to(cr, x + 35, 280);
        set(cr, dark);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + 56, 306, 4, 0, 2 * M_PI);
        set(cr, hex(0xFFE14A));
        cairo_fill(cr);
        rounded_rect(cr, x - 4, 216, 78, 16, 3);
        fill_outline(cr, hex(0x2A1A3A), dark, 2);
        use_font(cr, font::condensed, 12);
        set(cr, hex(0x3FF2FF));
        cairo_move_to(cr, x + 8, 229);
        cairo_show_text(cr, "STAGE DOOR");
    }, 300);
    // a drainpipe
    tiled([&](double x) {
        rounded_rect(cr, x, 108, 12, 260, 4);
        vgradient(cr, 108, hex(0x8A98B8), 368, hex(0x4A5878));
        // The body is filled from a gradient source, so the outline is stroked by hand on the
        // preserved path; the brackets come later and sit on top.
        cairo_fill_preserve(cr);
        set(cr, dark);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        for (double y : {170.0, 250.0, 330.0}) {
            rounded_rect(cr, x - 3, y, 18, 7, 2);
            fill_outline(cr, hex(0xA8B4D0), dark, 2);
        }
    }, 40);
    // graffiti
    tiled([&](double x) { neon_text(cr, "RIDE!", x, 300, 54, hex(0x3FF2FF), font::displayitalic, -0.12); }, 470);
    // How wide the lettering comes out depends on the font, so it is tiled instead of relying on
    // it to end before x 640.
    tiled([&](double x) { neon_text(cr, "zz", x, 250, 40, hex(0xFF3FA4), font::gothic, 0.1); }, 90);
    tiled([&](double x) { neon_text(cr, "VRELL", x, 350, 22, hex(0x9BEF3A), font::bold, -0.05); }, 540);
    // torn posters
    const struct {
        // Centre x and y, tilt in radians, paper colour and the word printed on it.
        double x, y, a;
        uint32_t c;
        const char* t;
    } posters[] = {{185, 262, -0.06, 0xFFE14A, "PIZZA"}, {225, 280, 0.08, 0x3FF2FF, "GIG"}, {600, 210, 0.05, 0xFF7B1C, "BMX"}};
    for (const auto& p : posters)
        tiled([&](double x) {
            cairo_save(cr);
            cairo_translate(cr, x, p.y);
            cairo_rotate(cr, p.a);
            // Corners are given around the poster's centre so that the tilt turns it in place. The
            // zigzag of points along the bottom makes the torn edge.
            cairo_move_to(cr, -22, -30);
            cairo_line_to(cr, 22, -30);
            cairo_line_to(cr, 24, 26);
            cairo_line_to(cr, 8, 30);
            cairo_line_to(cr, -2, 24);
            cairo_line_to(cr, -22, 30);
            cairo_close_path(cr);
            fill_outline(cr, hex(p.c), dark, 2);
            use_font(cr, font::condensed, 12);
            set(cr, dark);
            cairo_move_to(cr, -18, -12);
            cairo_show_text(cr, p.t);
            cairo_rectangle(cr, -16, -4, 32, 18);
            set(cr, shade(hex(p.c), 0.6));
            cairo_fill(cr);
            cairo_restore(cr);
        }, p.x);
    // a fire escape ladder climbing the wall
    tiled([&](double x) {
        for (double lx : {x, x + 34}) {
            cairo_move_to(cr, lx, 110);
            cairo_line_to(cr, lx, 260);
        }
        for (double y = 118; y < 260; y += 14) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 34, y);
        }
        set(cr, dark);
        // One path of rails and rungs is stroked twice, wide and dark, then narrow and light,
        // which leaves a dark rim of 1.4 pixels. Doing it rail by rail would draw dark lines
        // across the joints.
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        set(cr, hex(0x5A6A90));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        // The platform is 74 wide and starts 20 left of the ladder, so it is centred under the 34
        // wide ladder and covers the lower ends of the rails.
        cairo_rectangle(cr, x - 20, 258, 74, 8);
        fill_outline(cr, hex(0x4A5A80), dark, 2.5);
    }, 380);
    // wires strung across the sky with coloured bulbs
    tiled([&](double x) {
        // Both ends of the span hang at y 40. Two spans of 320 fill the tile, so the wire meets
        // itself at 320 and again at the seam.
        cairo_move_to(cr, x, 40);
        cairo_curve_to(cr, x + 100, 95, x + 220, 95, x + 320, 40);
        set(cr, dark);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // i runs from 1 to 7, which leaves the two ends of the span without a bulb.
        for (int i = 1; i < 8; ++i) {
            double t = i / 8.0;
            double bx = x + 320 * t;
            double by = 40 + 3 * t * (1 - t) * 55 * 1.33;
            colour bc = i % 3 == 0 ? hex(0xFF3FA4) : i % 3 == 1 ? hex(0xFFE14A) : hex(0x3FF2FF);
            glow(cr, bx, by + 5, 12, bc, 0.5);
            cairo_new_sub_path(cr);
            cairo_arc(cr, bx, by + 5, 3.5, 0, 2 * M_PI);
            fill_outline(cr, bc, dark, 1.5);
        }
    }, 0);
    // The second half of the wire carries no bulbs. It repeats the curve above, so a change to one
    // must be made to the other or the ends will no longer meet.
    tiled([&](double x) {
        cairo_move_to(cr, x, 40);
        cairo_curve_to(cr, x + 100, 95, x + 220, 95, x + 320, 40);
        set(cr, dark);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }, 320);
    // shadow at the foot of the wall
    cairo_rectangle(cr, 0, 330, 640, 40);
    // The gradient ends 2 pixels below the rectangle, so the darkening peaks at about 0.67 on the
    // last row instead of the full 0.7.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 330, 0, 372);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.05, 0.02, 0.1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.05, 0.02, 0.1, 0.7);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return c;
}

// ---- grate: a mesh fence in front of smoking factories and glowing pipes ----

canvas draw_grate() {
    // The order of the blocks is depth order: sky, tanks and stacks, the hall, the haze, the pipe,
    // then the fence and what hangs on or stands before it.
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x050C1C), hex(0x1E4650));
    stars(cr, 640, 120, 50, 31);
    // gas holders and tanks on the skyline
    tiled([&](double x) {
        // Three posts and two rails form the frame; they are stroked first so that the tank stands
        // in front of them.
        for (int i = 0; i < 3; ++i) {
            double tx = x + i * 26;
            cairo_move_to(cr, tx, 200);
            cairo_line_to(cr, tx, 110);
        }
        cairo_move_to(cr, x, 110);
        cairo_line_to(cr, x + 52, 110);
        cairo_move_to(cr, x, 150);
        cairo_line_to(cr, x + 52, 150);
        set(cr, hex(0x28405A));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        rounded_rect(cr, x + 3, 120, 46, 90, 6);
        vgradient(cr, 120, hex(0x36506A), 210, hex(0x16283C));
        cairo_fill(cr);
    }, 200);
    tiled([&](double x) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, 170, 40, 0, 2 * M_PI);
        cairo_pattern_t* p = cairo_pattern_create_radial(x - 14, 156, 4, x, 170, 42);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.35, 0.5, 0.62);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.16, 0.24);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        for (double lx : {x - 30, x + 26}) {
            cairo_rectangle(cr, lx, 190, 4, 30);
            set(cr, hex(0x16283C));
            cairo_fill(cr);
        }
    }, 560);
    // smokestacks with smoke lit orange from the furnaces below
    const double stacks[][2] = {{90, 40}, {134, 70}, {420, 30}};
    for (const auto& st : stacks)
        tiled([&](double x) {
            // Counts down so that the farthest puff is painted first and nearer ones overlap it.
            // Puffs drift left, rise and grow: for the stack at 90, k = 5 has its centre at x 11
            // with a radius of 25, so it crosses the left edge and needs its copy.
            for (int k = 5; k >= 0; --k) {
                double sx = x + 6 - k * 17, sy = st[1] - 10 - k * 11;
                cairo_new_sub_path(cr);
                cairo_arc(cr, sx, sy, 9 + k * 3.2, 0, 2 * M_PI);
                set(cr, mix(hex(0x8A6A6A), hex(0x2A3A4A), k / 5.0));
                cairo_fill(cr);
                cairo_new_sub_path(cr);
                cairo_arc(cr, sx - 2, sy - 3, (9 + k * 3.2) * 0.6, 0, 2 * M_PI);
                set(cr, mix(hex(0xB89080), hex(0x3A4A5A), k / 5.0));
                cairo_fill(cr);
            }
            // Drawn after the smoke so that the stack covers the bottom of the lowest puff. The
            // mouth spans x - 7 to x + 19, which puts its middle at x + 6, where the smoke and the
            // glow are centred.
            cairo_move_to(cr, x - 10, 240);
            cairo_line_to(cr, x - 7, st[1]);
            cairo_line_to(cr, x + 19, st[1]);
            cairo_line_to(cr, x + 22, 240);
            cairo_close_path(cr);
            vgradient(cr, st[1], hex(0x3A4E66), 240, hex(0x182838));
            cairo_fill(cr);
            // Gives three bands, at 10, 24 and 38 below the mouth.
            for (double y = st[1] + 10; y < st[1] + 40; y += 14) {
                cairo_rectangle(cr, x - 8, y, 29, 5);
                set(cr, hex(0xE8403A));
                cairo_fill(cr);
            }
            glow(cr, x + 6, st[1] - 2, 14, hex(0xFF8040), 0.9);
        }, st[0]);
    // the works: a long hall with a sawtooth roof, rows of lit windows and a neon name
    const colour hall = hex(0x1A3040);
    tiled([&](double x) {
        // Ten teeth of 64 fill the 640 tile exactly, so the roof rhythm carries on across the
        // seam. The teeth reach down to 232, 2 pixels into the hall body drawn next, so no gap can
        // open between them.
        for (int i = 0; i < 10; ++i) {
            double fx = x + i * 64;
            cairo_move_to(cr, fx, 232);
            cairo_line_to(cr, fx + 44, 196);
            cairo_line_to(cr, fx + 44, 232);
            cairo_close_path(cr);
            set(cr, hall);
            cairo_fill(cr);
            cairo_move_to(cr, fx + 44, 198);
            cairo_line_to(cr, fx + 44, 232);
            cairo_line_to(cr, fx + 52, 232);
            cairo_line_to(cr, fx + 52, 204);
            cairo_close_path(cr);
            set(cr, hex(0xB8FF7A), 0.75);
            cairo_fill(cr);
        }
    }, 0);
    cairo_rectangle(cr, 0, 230, 640, 150);
    vgradient(cr, 230, hall, 380, hex(0x0E1C28));
    cairo_fill(cr);
    {
        rng r(77);
        for (double wy = 244; wy < 330; wy += 22)
            for (double wx = 6; wx < 640; wx += 20) {
                // One draw decides both whether there is a window and its colour: below 0.4 amber,
                // up to 0.5 green, up to 0.62 dark, and above that bare wall. The last column
                // starts at 626 and ends at 638, so no window is cut by the edge.
                double v = r.uniform();
                if (v > 0.62)
                    continue;
                cairo_rectangle(cr, wx, wy, 12, 14);
                set(cr, v < 0.4 ? hex(0xFFC860) : v < 0.5 ? hex(0xB8FF7A) : hex(0x2A4A5A));
                cairo_fill(cr);
                cairo_rectangle(cr, wx, wy + 6, 12, 1.5);
                set(cr, hall);
                cairo_fill(cr);
            }
    }
    tiled([&](double x) {
        // The legs start 4 pixels above the lower edge of the board, which is painted afterwards
        // and hides their tops.
        for (double lx : {x + 20, x + 150})
            cairo_rectangle(cr, lx, 190, 5, 30);
        set(cr, hex(0x10202C));
        cairo_fill(cr);
        rounded_rect(cr, x - 6, 154, 188, 40, 5);
        fill_outline(cr, hex(0x10202C), hex(0x3A5A6A), 2.5);
        neon_text(cr, "GRATE WORKS", x, 184, 26, hex(0xFF5A3A), font::gothic);
    }, 250);
    // a soft green glow rising behind the fence
    cairo_rectangle(cr, 0, 230, 640, 150);
    // Laid over the hall but before the pipe and fence, so it tints what lies behind and leaves
    // the front layers in their own colours.
    cairo_pattern_t* haze = cairo_pattern_create_linear(0, 230, 0, 380);
    cairo_pattern_add_color_stop_rgba(haze, 0, 0.4, 1.0, 0.5, 0.0);
    cairo_pattern_add_color_stop_rgba(haze, 1, 0.4, 1.0, 0.5, 0.22);
    cairo_set_source(cr, haze);
    cairo_fill(cr);
    cairo_pattern_destroy(haze);
    // big horizontal pipes
    auto pipe = [&](double y, double r, colour col) {
        cairo_rectangle(cr, 0, y - r, 640, 2 * r);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y - r, 0, y + r);
        colour a = shade(col, 1.5), b = shade(col, 0.5);
        // Dark, light, dark across the pipe, with the light stop at 0.3 and not halfway, so the
        // shine sits above the middle as if lit from above.
        cairo_pattern_add_color_stop_rgb(p, 0, b.r, b.g, b.b);
        cairo_pattern_add_color_stop_rgb(p, 0.3, a.r, a.g, a.b);
        cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // The outline is two horizontal lines and not a stroked rectangle, which would draw a
        // vertical bar at each tile edge.
        cairo_move_to(cr, 0, y - r);
        cairo_line_to(cr, 640, y - r);
        cairo_move_to(cr, 0, y + r);
        cairo_line_to(cr, 640, y + r);
        set(cr, dark);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // Collars land at 40, 200, 360 and 520. The spacing of 160 divides 640, so it stays even
        // across the seam.
        for (double x = 40; x < 640; x += 160) {
            cairo_rectangle(cr, x, y - r - 3, 12, 2 * r + 6);
            fill_outline(cr, shade(col, 1.2), dark, 2);
        }
    };
    pipe(346, 8, hex(0x3A8A6A));
    // the mesh fence: posts every 160 pixels, diamond mesh in between
    const double ftop = 214, fbot = 372;
    cairo_save(cr);
    cairo_rectangle(cr, 0, ftop, 640, fbot - ftop);
    cairo_clip(cr);
    // Each step sends one line down to the right and one down to the left at 45 degrees. They
    // travel 158 sideways, so starting at -240 and running to 900 leaves no bare corner. The
    // spacing of 16 divides 640, so the mesh joins at the seam; the clip trims the rest.
    for (double x = -240; x < 900; x += 16) {
        cairo_move_to(cr, x, ftop);
        cairo_line_to(cr, x + (fbot - ftop), fbot);
        cairo_move_to(cr, x, ftop);
        cairo_line_to(cr, x - (fbot - ftop), fbot);
    }
    set(cr, hex(0x06141C), 0.6);
    cairo_set_line_width(cr, 2.6);
    // Stroking the whole mesh as one path keeps the translucent shadow even, with no darker spots
    // where wires cross.
    cairo_stroke_preserve(cr);
    set(cr, hex(0x9AB8C8));
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The post at x 0 straddles the seam: its right half shows here, and the copy at 640 supplies
    // the left half at the other edge.
    for (double x = 0; x < 640; x += 160)
        tiled([&](double px) {
            rounded_rect(cr, px - 7, ftop - 14, 14, fbot - ftop + 14, 4);
            vgradient(cr, ftop, hex(0xA8B8C8), fbot, hex(0x40506A));
            cairo_fill_preserve(cr);
            set(cr, dark);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            ellipse(cr, px, ftop - 14, 9, 4);
            fill_outline(cr, hex(0xC8D8E8), dark, 2);
        }, x);
    // barbed wire along the top
    cairo_move_to(cr, 0, ftop - 6);
    for (double x = 0; x <= 640; x += 20)
        cairo_curve_to(cr, x + 5, ftop - 16, x + 15, ftop + 4, x + 20, ftop - 6);
    set(cr, dark);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xA8B8C8));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // hazard signs on the fence
    const double signs[] = {80, 560};
    for (int i = 0; i < 2; ++i)
        tiled([&](double x) {
            cairo_save(cr);
            cairo_translate(cr, x, 262);
            // The first sign leans by -0.06 and the second hangs straight.
            cairo_rotate(cr, (i - 1) * 0.06);
            cairo_move_to(cr, 0, -26);
            cairo_line_to(cr, 28, 22);
            cairo_line_to(cr, -28, 22);
            cairo_close_path(cr);
            fill_outline(cr, hex(0xFFD21A), dark, 3);
            use_font(cr, font::bold, 28);
            set(cr, dark);
            cairo_move_to(cr, -4.5, 17);
            cairo_show_text(cr, "!");
            cairo_restore(cr);
        }, signs[i]);
    // a striped barrier panel and a steam vent glowing green
    tiled([&](double x) {
        rounded_rect(cr, x, 300, 110, 40, 3);
        // Kept because the path is needed twice, first for the panel itself and then as the clip
        // for its stripes. The copy is ours and must be destroyed below.
        cairo_path_t* panel = cairo_copy_path(cr);
        fill_outline(cr, hex(0xFFD21A), dark, 3);
        cairo_save(cr);
        cairo_append_path(cr, panel);
        cairo_clip(cr);
        // Each stripe is 12 wide with a gap of 12 and leans 40 to the right over the panel's
        // height of 40. The first starts at -40 so that its top end reaches the left corner;
        // whatever hangs over is clipped.
        for (double k = -40; k < 130; k += 24) {
            cairo_move_to(cr, x + k, 340);
            cairo_line_to(cr, x + k + 12, 340);
            cairo_line_to(cr, x + k + 52, 300);
            cairo_line_to(cr, x + k + 40, 300);
            cairo_close_path(cr);
        }
        set(cr, hex(0x1A1428));
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_path_destroy(panel);
        for (double lx : {x + 14, x + 96}) {
            rounded_rect(cr, lx - 4, 340, 8, 32, 2);
            fill_outline(cr, hex(0x6A7694), dark, 2);
        }
    }, 330);
    tiled([&](double x) {
        // The glow comes before the casing, so it shows only around the vent.
        glow(cr, x + 20, 330, 60, hex(0x7AFF6A), 0.45);
        rounded_rect(cr, x, 320, 40, 50, 4);
        fill_outline(cr, hex(0x3A5A6A), dark, 3);
        for (double y = 328; y < 366; y += 8) {
            cairo_rectangle(cr, x + 6, y, 28, 3);
            set(cr, hex(0xB8FF6A));
            cairo_fill(cr);
        }
    }, 500);
    return c;
}

// ---- back3: rooftops under a big moon, water towers, a neon billboard ----

canvas draw_rooftops() {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x050318), hex(0x6A2A7A));
    stars(cr, 640, 260, 140, 57);
    // With a glow radius of 44 * 3.2, about 141, the light ends near x 611, so the moon needs no
    // copies at the seam.
    moon(cr, 470, 90, 44);
    // three layers of skyline, further ones paler
    skyline(cr, 0, 640, 300, 60, 180, hex(0x2A1A54), hex(0xC8A0FF), 0.2, 91, 640);
    // Both skylines end at 300 or lower, and the near roofs start no lower than 300 and fill down
    // to 480, so the feet of the distant buildings never show.
    skyline(cr, 0, 640, 330, 40, 140, hex(0x1E1240), hex(0xFFD070), 0.35, 92, 640);
    // a neon billboard on legs
    tiled([&](double x) {
        // The legs run down to 320, behind the near roofs painted later.
        for (double lx : {x + 20, x + 130}) {
            cairo_rectangle(cr, lx, 200, 6, 120);
            fill_outline(cr, hex(0x3A3060), dark, 2);
        }
        glow(cr, x + 78, 175, 120, hex(0xFF3FA4), 0.35);
        rounded_rect(cr, x, 140, 156, 70, 6);
        fill_outline(cr, hex(0x1A0E30), dark, 3);
        rounded_rect(cr, x + 6, 146, 144, 58, 4);
        set(cr, hex(0xFF3FA4));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        neon_text(cr, "PIZZA", x + 18, 190, 36, hex(0xFFE14A), font::display);
    }, 120);
    // near rooftops with a parapet, water towers, chimneys and aerials
    const colour roof = hex(0x150C2E);
    rng r(5);
    double x = 0;
    // The layout is worked out first and drawn afterwards, so each block's numbers are drawn once
    // and its three copies agree.
    struct block {
        double x, w, top;
        int prop;
    };
    std::vector<block> blocks;
    while (x < 640) {
        // The last block is cut so that the row ends at exactly 640: at x = 600 a width of 120
        // becomes 40. It can therefore be much narrower than 90.
        double w = r.range(90, 170);
        if (x + w > 640)
            w = 640 - x;
        // Values in a braced list are evaluated from left to right, so the height is always drawn
        // before the prop.
        blocks.push_back({x, w, r.range(250, 300), r.below(4)});
        x += w;
    }
    for (const block& b : blocks)
        tiled([&](double bx) {
            cairo_rectangle(cr, bx, b.top, b.w, 480 - b.top);
            set(cr, roof);
            cairo_fill(cr);
            // parapet lip with a highlight from the moon
            cairo_rectangle(cr, bx, b.top - 6, b.w, 8);
            set(cr, hex(0x3A2A60));
            cairo_fill(cr);
            cairo_rectangle(cr, bx, b.top - 6, b.w, 2);
            set(cr, hex(0x8A6AC8));
            cairo_fill(cr);
            // lit windows below the roof line
            rng wr(static_cast<uint32_t>(b.x * 13 + 1));
            // The generator above is seeded from b.x, the block's own position, and not from the
            // shifted bx, so all copies light the same windows.
            for (double wy = b.top + 16; wy < 360; wy += 26)
                for (double wx = bx + 12; wx < bx + b.w - 20; wx += 24)
                    if (wr.uniform() < 0.45) {
                        rounded_rect(cr, wx, wy, 12, 16, 1.5);
                        set(cr, wr.below(4) ? hex(0xFFC860) : hex(0x7AD8FF));
                        cairo_fill(cr);
                        cairo_rectangle(cr, wx + 5.5, wy, 1, 16);
                        set(cr, roof);
                        cairo_fill(cr);
                    }
            // The tower needs a block more than 100 wide. On a narrower one prop 0 fails this test
            // and the next two, and ends in the last branch with a satellite dish.
            if (b.prop == 0 && b.w > 100) {  // water tower
                double tx = bx + b.w * 0.55;
                // The legs lean inwards, the left by 8 and the right by 4. They end 2 pixels above
                // the bottom of the tank, which is painted later and covers their tops.
                for (double lx : {tx - 20, tx + 16}) {
                    cairo_move_to(cr, lx, b.top - 6);
                    cairo_line_to(cr, lx + (lx < tx ? 8 : -4), b.top - 40);
                }
                cairo_move_to(cr, tx - 16, b.top - 20);
                cairo_line_to(cr, tx + 12, b.top - 32);
                set(cr, hex(0x3A2A60));
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
                rounded_rect(cr, tx - 22, b.top - 86, 44, 48, 3);
                // This gradient runs sideways, so its y values do not matter. The lightest stop at
                // 0.6 rounds the tank.
                cairo_pattern_t* p = cairo_pattern_create_linear(tx - 22, 0, tx + 22, 0);
                cairo_pattern_add_color_stop_rgb(p, 0, 0.45, 0.25, 0.2);
                cairo_pattern_add_color_stop_rgb(p, 0.6, 0.7, 0.42, 0.3);
                cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.15, 0.15);
                cairo_set_source(cr, p);
                cairo_fill_preserve(cr);
                cairo_pattern_destroy(p);
                set(cr, dark);
                cairo_set_line_width(cr, 2.5);
                cairo_stroke(cr);
                cairo_move_to(cr, tx - 26, b.top - 86);
                cairo_line_to(cr, tx, b.top - 106);
                cairo_line_to(cr, tx + 26, b.top - 86);
                cairo_close_path(cr);
                fill_outline(cr, hex(0x5A3A3A), dark, 2.5);
                for (double hy : {b.top - 74, b.top - 52}) {
                    cairo_move_to(cr, tx - 22, hy);
                    cairo_line_to(cr, tx + 22, hy);
                }
                set(cr, dark);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
            } else if (b.prop == 1) {  // chimney pots
                double tx = bx + b.w * 0.3;
                rounded_rect(cr, tx, b.top - 34, 26, 30, 2);
                fill_outline(cr, hex(0x6A2C3C), dark, 2.5);
                cairo_rectangle(cr, tx - 3, b.top - 38, 32, 6);
                fill_outline(cr, hex(0x8A4A5A), dark, 2);
            } else if (b.prop == 2) {  // an aerial with a blinking light
                double tx = bx + b.w * 0.7;
                cairo_move_to(cr, tx, b.top - 6);
                cairo_line_to(cr, tx, b.top - 70);
                // The bars sit higher and get shorter as k grows: half widths of 16, 9.6 and 4.
                for (double k : {20.0, 36.0, 50.0}) {
                    cairo_move_to(cr, tx - (60 - k) / 2.5, b.top - k - 6);
                    cairo_line_to(cr, tx + (60 - k) / 2.5, b.top - k - 6);
                }
                set(cr, hex(0x5A4A80));
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
                glow(cr, tx, b.top - 72, 10, hex(0xFF3040), 0.9);
            } else {  // a satellite dish
                double tx = bx + b.w * 0.4;
                // The tilt applies to the dish alone; the strut below is drawn in upright
                // coordinates, after the restore.
                cairo_save(cr);
                cairo_translate(cr, tx, b.top - 26);
                cairo_rotate(cr, -0.6);
                ellipse(cr, 0, 0, 8, 18);
                fill_outline(cr, hex(0xC8C0E0), dark, 2.5);
                cairo_restore(cr);
                cairo_move_to(cr, tx, b.top - 26);
                cairo_line_to(cr, tx + 4, b.top - 6);
                set(cr, dark);
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
            }
        }, b.x);
    return c;
}

// ---- track: a pavement with a kerb and a road below; transparent above the riding line ----

canvas draw_track() {
    canvas c(screen_w, track_h);
    cairo_t* cr = c.cr();
    // All heights below derive from this line, so the pavement, kerb and road move together when
    // it changes.
    const double s = track_surface;  // the riding line
    const double kerb = s + 14, road = s + 30;
    // pavement top, seen slightly from above
    cairo_rectangle(cr, 0, s, 640, kerb - s);
    vgradient(cr, s, hex(0x9A8AB8), kerb, hex(0x6A5A8A));
    cairo_fill(cr);
    for (double x = 0; x < 640; x += 80) {  // slab joints, leaning with the perspective
        cairo_move_to(cr, x, s + 1);
        cairo_line_to(cr, x - 6, kerb);
    }
    set(cr, hex(0x3A2E58));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // cracks and weeds in a few slabs
    const double cracks[] = {130, 370, 530};
    // All the cracks lie well inside the tile, so they need no copies.
    for (double x : cracks) {
        cairo_move_to(cr, x, s + 2);
        cairo_line_to(cr, x + 6, s + 7);
        cairo_line_to(cr, x + 3, s + 11);
        cairo_line_to(cr, x + 10, kerb);
        set(cr, hex(0x3A2E58));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
    // bright riding edge
    cairo_rectangle(cr, 0, s, 640, 3);
    set(cr, hex(0xD8CCF0));
    cairo_fill(cr);
    // Overlaps the top half pixel of the bright strip, so it has to come after it.
    cairo_rectangle(cr, 0, s - 1, 640, 1.5);
    set(cr, dark);
    cairo_fill(cr);
    // kerb face: stones with painted stripes
    cairo_rectangle(cr, 0, kerb, 640, road - kerb);
    vgradient(cr, kerb, hex(0x5A4A78), road, hex(0x3A2E58));
    cairo_fill(cr);
    // Stones are 38 wide on a pitch of 40. Sixteen fit the tile, and as that is an even number the
    // two colours go on alternating across the seam.
    for (double x = 0; x < 640; x += 40) {
        cairo_rectangle(cr, x + 1, kerb + 2, 38, road - kerb - 4);
        set(cr, (static_cast<int>(x) / 40) % 2 ? hex(0xFFD21A) : hex(0x6A5A8A));
        cairo_fill(cr);
        cairo_rectangle(cr, x + 1, kerb + 2, 38, 3);
        set(cr, hex(0xFFFFFF), 0.35);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, road - 2, 640, 3);
    set(cr, dark);
    cairo_fill(cr);
    // the road: asphalt with speckles, a dashed centre line, a manhole and a drain
    cairo_rectangle(cr, 0, road, 640, track_h - road);
    vgradient(cr, road, hex(0x2A2440), track_h, hex(0x16122A));
    cairo_fill(cr);
    // The fixed seed gives the same speckles on every run.
    rng r(404);
    for (int i = 0; i < 900; ++i) {
        double x = r.range(0, 640), y = r.range(road + 2, track_h);
        cairo_rectangle(cr, std::floor(x), std::floor(y), 1, 1);
        set(cr, r.below(2) ? hex(0x4A4268) : hex(0x100C20));
        cairo_fill(cr);
    }
    const double lane = road + 46;
    // Eight dashes with a period of 80 keep the spacing even across the seam. The yellow pass is 1
    // shorter at each end and 3 thinner, so a dark edge remains all round.
    for (double x = 10; x < 640; x += 80) {
        cairo_move_to(cr, x, lane);
        cairo_line_to(cr, x + 44, lane);
    }
    set(cr, dark);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    for (double x = 10; x < 640; x += 80) {
        cairo_move_to(cr, x + 1, lane);
        cairo_line_to(cr, x + 43, lane);
    }
    set(cr, hex(0xFFD21A));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // manhole cover, seen flat
    ellipse(cr, 250, road + 22, 36, 9);
    fill_outline(cr, hex(0x4A4268), dark, 2.5);
    // Five slanted bars, 12 apart. The middle one is 12 high and the outer ones shrink to 8, to
    // stay within the curve of the lid.
    for (int i = -2; i <= 2; ++i) {
        cairo_move_to(cr, 250 + i * 12 - 4, road + 22 - 6 + std::abs(i));
        cairo_line_to(cr, 250 + i * 12 + 4, road + 22 + 6 - std::abs(i));
    }
    set(cr, hex(0x2A2440));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // drain grate at the kerb
    rounded_rect(cr, 520, road + 1, 44, 10, 2);
    fill_outline(cr, hex(0x100C20), dark, 2);
    for (double x = 526; x < 562; x += 6) {
        cairo_rectangle(cr, x, road + 3, 2.5, 6);
        set(cr, hex(0x6A5A8A));
        cairo_fill(cr);
    }
    return c;
}

} // namespace art
