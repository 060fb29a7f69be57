// The obstacles: the vrell blob, the floor fan, the quorbin, the pizza-throwing trash can and its pizza.
#include <algorithm>
#include <array>
#include <cmath>

#include "pictures.h"

namespace art {
namespace {

// Draws the obstacle sprites with cairo paths, one animation frame per call, each on a new canvas
// returned by value. Frame numbers start at 1 and select the pose through comparisons and small
// offsets. Parts are painted back to front, so the order of steps is the layering, and moving a
// step changes what hides what. The squashed frames of the quorbin and the trash can use a shorter
// canvas, with their coordinates measured up from its bottom edge. Nothing is kept between calls;
// the helpers share just this outline width and the dark outline colour.
constexpr double line = 3.2;
const colour dark = ink::outline;

void circle(cairo_t* cr, double x, double y, double r, colour fill, double width = line) {
    // Without a new sub-path cairo would draw a line from the current point to the start of the
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    fill_outline(cr, fill, dark, width);
}

// A cartoon eye: white, a coloured iris looking towards (lx, ly), a glint; `lid` closes it from the top.
void eye(cairo_t* cr, double x, double y, double rx, double ry, colour iris, double lx, double ly, double lid = 0,
         colour lidcolour = hex(0x000000)) {
    ellipse(cr, x, y, rx, ry);
    fill_outline(cr, hex(0xFFFFFF), dark, 2.4);
    // The clip holds iris, pupil, glint and lid inside the eyeball, so they may be drawn past its
    // edge.
    cairo_save(cr);
    ellipse(cr, x, y, rx, ry);
    cairo_clip(cr);
    // The gaze moves the iris by a fraction of the radii: lx = -0.9 with rx = 19 shifts it 6.84
    // pixels to the left.
    double ix = x + lx * rx * 0.4, iy = y + ly * ry * 0.35;
    // Iris, pupil and glint scale with the smaller radius and stay round in an oval eye. A 13 by
    // 14 eye gets radii of 8.06, 4.16 and 2.34.
    circle(cr, ix, iy, std::min(rx, ry) * 0.62, iris, 1.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, ix, iy, std::min(rx, ry) * 0.32, 0, 2 * M_PI);
    set(cr, hex(0x120818));
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, ix - rx * 0.2, iy - ry * 0.22, std::min(rx, ry) * 0.18, 0, 2 * M_PI);
    set(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    if (lid > 0) {
        // The rectangle starts 2 pixels above the eye and ends on the same height as the lid line
        // below. With ry = 15 and lid = 0.45 that is 13.5 pixels under the top of the eye.
        cairo_rectangle(cr, x - rx - 2, y - ry - 2, 2 * rx + 4, 2 * ry * lid + 2);
        set(cr, lidcolour);
        cairo_fill(cr);
        cairo_move_to(cr, x - rx, y - ry + 2 * ry * lid);
        cairo_line_to(cr, x + rx, y - ry + 2 * ry * lid);
        set(cr, dark);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // The iris and the lid may have covered the inner half of the first outline, so it is stroked
    // again once the clip is gone.
    ellipse(cr, x, y, rx, ry);
    set(cr, dark);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
}

// Fills and outlines the path the caller has just built, and uses it up. y0 and y1 are where the
// gradient starts and ends; they need not match the edges of the shape.
void vertical_fill(cairo_t* cr, double y0, colour top, double y1, colour bottom) {
    vgradient(cr, y0, top, y1, bottom);
    cairo_fill_preserve(cr);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void star(cairo_t* cr, double x, double y, double r, colour c) {
    cairo_move_to(cr, x, y - r);
    // Ten corners, 36 degrees apart, starting from the tip at the top. Odd ones lie at 0.45 of the
    // radius, so a star of radius 8 has its notches at 3.6.
    for (int i = 1; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        cairo_line_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
    }
    cairo_close_path(cr);
    fill_outline(cr, c, dark, 1.8);
}

} // namespace

// ---- vrell: a purple one-eyed blob with horns; it wobbles between two frames ----

canvas draw_vrell(int frame) {
    canvas c(vrell_w, vrell_h);
    cairo_t* cr = c.cr();
    const double w = vrell_w, h = vrell_h;
    // Frame 2 is the squashed pose; any other number gives the upright one.
    const bool squish = frame == 2;
    // Squashing widens the blob by 5 percent about its centre line and lowers its top by 8 pixels,
    // while the feet stay at the same height.
    const double sx = squish ? 1.05 : 1.0, top = squish ? 20 : 12;
    const colour skin = hex(0xB03CF0), belly = hex(0xE89BFF);
    // feet
    for (double fx : {-24.0, 22.0}) {
        ellipse(cr, w / 2 + fx * sx, h - 8, 13, 6.5);
        fill_outline(cr, shade(skin, 0.75), dark, line);
    }
    // horns
    for (int i = 0; i < 2; ++i) {
        // The horns hang off top, so they sink with the body. The body is painted later and covers
        // their lower ends.
        double hx = w / 2 + (i ? 22 : -22) * sx, hy = top + 14;
        double tip = i ? 10 : -10;
        cairo_move_to(cr, hx - 8, hy + 6);
        cairo_curve_to(cr, hx - 6, hy - 8, hx + tip * 0.4, hy - 16, hx + tip, hy - 20 + (squish ? 4 : 0));
        cairo_curve_to(cr, hx + tip * 0.3, hy - 8, hx + 6, hy - 4, hx + 8, hy + 6);
        cairo_close_path(cr);
        fill_outline(cr, hex(0xFFE14A), dark, line);
    }
    // body: a gumdrop
    cairo_move_to(cr, w / 2 - 46 * sx, h - 10);
    cairo_curve_to(cr, w / 2 - 54 * sx, h - 40, w / 2 - 40 * sx, top, w / 2, top);
    cairo_curve_to(cr, w / 2 + 40 * sx, top, w / 2 + 54 * sx, h - 40, w / 2 + 46 * sx, h - 10);
    cairo_curve_to(cr, w / 2 + 20 * sx, h - 4, w / 2 - 20 * sx, h - 4, w / 2 - 46 * sx, h - 10);
    cairo_close_path(cr);
    // The small inner circle sits up and to the left of the middle, which puts the highlight there
    // and the shadow at the lower right.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2 - 14, top + 22, 6, w / 2, h - 40, 62);
    colour a = shade(skin, 1.35), b = shade(skin, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 0.5, skin.r, skin.g, skin.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this only gives up the local one.
    cairo_pattern_destroy(p);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // belly and spots
    ellipse(cr, w / 2 + 2, h - 26, 26 * sx, 14);
    set(cr, belly);
    cairo_fill(cr);
    // Each entry is an x offset from the centre, a y from the top of the canvas and a radius.
    for (auto s : {std::array<double, 3>{-34, 48, 5}, {36, 44, 4}, {-28, 64, 3.5}, {30, 66, 3}})
        circle(cr, w / 2 + s[0] * sx, s[1] + (squish ? 3 : 0), s[2], shade(skin, 0.7), 1.6);
    // the eye
    eye(cr, w / 2, top + 30, 19 * sx, squish ? 15 : 18, hex(0x5CFF5A), squish ? 0.9 : -0.9, 0.1,
        squish ? 0.45 : 0, skin);
    // grin with fangs
    const double my = h - 34 + (squish ? 2 : 0);
    cairo_move_to(cr, w / 2 - 22 * sx, my - 2);
    // This deep curve is the lower lip; the shallow one after it runs back along the upper lip,
    // leaving a crescent.
    cairo_curve_to(cr, w / 2 - 10, my + (squish ? 16 : 12), w / 2 + 10, my + (squish ? 16 : 12), w / 2 + 22 * sx,
                   my - 2);
    cairo_curve_to(cr, w / 2 + 8, my + 3, w / 2 - 8, my + 3, w / 2 - 22 * sx, my - 2);
    cairo_close_path(cr);
    fill_outline(cr, hex(0x4A0A3A), dark, 2.4);
    // The fangs start just under the upper lip and are painted after the mouth so that they show
    // against it.
    for (double fx : {-12.0, 10.0}) {
        cairo_move_to(cr, w / 2 + fx - 4, my + 1);
        cairo_line_to(cr, w / 2 + fx, my + 9);
        cairo_line_to(cr, w / 2 + fx + 4, my + 1);
        cairo_close_path(cr);
        fill_outline(cr, hex(0xFFFFFF), dark, 1.5);
    }
    if (squish) {  // tongue out
        ellipse(cr, w / 2 + 6, my + 10, 6, 4);
        fill_outline(cr, hex(0xFF5F8A), dark, 1.8);
    }
    return c;
}

// ---- fan: a big floor fan whose three blades turn 40 degrees per frame ----

canvas draw_fan(int frame) {
    canvas c(fan_w, fan_h);
    cairo_t* cr = c.cr();
    // The cage is centred at height 56 with radius 52; blades, hub, wires, pole and badge are all
    // placed from these values.
    const double w = fan_w, h = fan_h, cx = w / 2, cy = 56, r = 52;
    // base with hazard stripes
    rounded_rect(cr, cx - 40, h - 20, 80, 18, 6);
    // The base outline is needed three times, for the fill, the clip and the final stroke, and
    // clipping uses up the current path. The copy has to be destroyed by hand further down.
    cairo_path_t* base = cairo_copy_path(cr);
    fill_outline(cr, hex(0xFFC21A), dark, line);
    cairo_save(cr);
    cairo_append_path(cr, base);
    cairo_clip(cr);
    // Bars 7 pixels wide every 14, leaning 18 to the right on their way up. The range runs past
    // both ends of the base so that the slant leaves no bare corner; the clip trims the rest.
    for (int i = -6; i < 8; ++i) {
        cairo_move_to(cr, cx - 40 + i * 14, h);
        cairo_line_to(cr, cx - 40 + i * 14 + 7, h);
        cairo_line_to(cr, cx - 40 + i * 14 + 25, h - 22);
        cairo_line_to(cr, cx - 40 + i * 14 + 18, h - 22);
        cairo_close_path(cr);
    }
    set(cr, hex(0x1A1428));
    cairo_fill(cr);
    cairo_restore(cr);
    // The stripes covered the inner half of the outline, so it is drawn again after the clip is
    // lifted.
    cairo_append_path(cr, base);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    cairo_path_destroy(base);
    // pole
    rounded_rect(cr, cx - 6, cy + r - 6, 12, h - 20 - (cy + r - 6) + 4, 3);
    vertical_fill(cr, cy, hex(0xE6ECF8), h, hex(0x7A84A0));
    // cage back ring
    circle(cr, cx, cy, r, hex(0x1E2A4A));
    circle(cr, cx, cy, r - 5, hex(0x2A3C66), 2);
    // blades with a motion blur sweep
    const double turn = (frame - 1) * 2 * M_PI / 9;  // 40 degrees
    for (int i = 0; i < 3; ++i) {
        double a = turn + i * 2 * M_PI / 3;
        // Each blade is drawn pointing right from the origin and turned into place. The save and
        // restore keep the turns from adding up.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, a);
        // blur: a lighter ghost trailing the blade
        cairo_move_to(cr, 0, 0);
        // Positive angles run clockwise here, and so does the rotation from frame to frame, so a
        // wedge reaching back to -0.75 lies behind the blade.
        cairo_arc(cr, 0, 0, r - 9, -0.75, 0.05);
        cairo_close_path(cr);
        set(cr, hex(0x46609A));
        cairo_fill(cr);
        cairo_move_to(cr, 4, -3);
        cairo_curve_to(cr, 16, -20, 36, -20, r - 10, -6);
        cairo_curve_to(cr, r - 8, 2, 40, 12, 4, 4);
        cairo_close_path(cr);
        // The gradient is set in the blade's turned coordinates, red at the hub and orange at the
        // tip, and so rotates with it.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, r, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.35, 0.25);
        cairo_pattern_add_color_stop_rgb(p, 1, 1.0, 0.65, 0.3);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set(cr, dark);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // hub
    circle(cr, cx, cy, 12, hex(0xFFC21A));
    // A width of 0.01 leaves practically no outline, which makes this a plain highlight.
    circle(cr, cx - 3, cy - 3, 4, hex(0xFFF4C0), 0.01);
    // cage wires: spokes and rings
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    // Keeps the thick ends of the spokes from sticking out past the cage.
    cairo_clip(cr);
    // Sixteen spokes, 22.5 degrees apart, start at 14 pixels, just outside the hub of radius 12.
    for (int i = 0; i < 16; ++i) {
        double a = i * M_PI / 8;
        cairo_move_to(cr, cx + std::cos(a) * 14, cy + std::sin(a) * 14);
        cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
    }
    for (double rr : {22.0, 34.0, 45.0}) {
        // Keeps the rings separate; otherwise lines would join each to the path before it.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, rr, 0, 2 * M_PI);
    }
    set(cr, dark);
    cairo_set_line_width(cr, 3.2);
    // The same path is stroked twice, wide and dark, then narrow and light. Widths of 3.2 and 1.4
    // leave a dark edge of 0.9 on either side. The other tubes and wires here use the same method.
    cairo_stroke_preserve(cr);
    set(cr, hex(0xC8D2EA));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // The clip must end before the rim is drawn, because its 7 pixel stroke reaches 3.5 pixels
    // beyond the radius.
    cairo_restore(cr);
    // outer rim and a maker's badge
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    set(cr, dark);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xD8E0F2));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    rounded_rect(cr, cx - 13, cy + r - 6, 26, 10, 3);
    fill_outline(cr, hex(0xFF3F6A), dark, 2);
    // gusts of wind blowing out to the left
    for (int i = 0; i < 2; ++i) {
        // The two gusts start 36 pixels apart and drift down 3 pixels per frame, from -3 through 0
        // to 3.
        double y = cy - 20 + i * 36 + (frame - 2) * 3;
        cairo_move_to(cr, 16 - i * 3, y);
        cairo_curve_to(cr, 11, y - 6, 6, y + 2, 6, y - 6);
        set(cr, dark);
        cairo_set_line_width(cr, 4.5);
        cairo_stroke_preserve(cr);
        set(cr, hex(0xCFF6FF));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return c;
}

// ---- quorbin: a tall green goof with eyes on stalks; squashed flat, it sinks into a puddle ----

namespace {

// Draws both squashed frames. They share the pancake, spots and tongue; remains decides how the
// stalks lie, which eyes they carry and whether stars appear.
void quorbin_flat(cairo_t* cr, bool remains) {
    const double w = quorbin_w, h = remains_h;
    const colour skin = hex(0x5ED83A);
    // a pancake of quorbin
    cairo_move_to(cr, 6, h - 4);
    cairo_curve_to(cr, 4, h - 26, 30, h - 34, w / 2, h - 32);
    cairo_curve_to(cr, w - 30, h - 34, w - 4, h - 26, w - 6, h - 4);
    cairo_close_path(cr);
    vertical_fill(cr, h - 34, shade(skin, 1.25), h, shade(skin, 0.7));
    // belly stripe and spots
    ellipse(cr, w / 2, h - 12, 34, 6);
    set(cr, hex(0xFFE86A));
    cairo_fill(cr);
    for (double x : {24.0, 100.0, 80.0})
        circle(cr, x, h - 20 + (x > 90 ? 3 : 0), 3.5, hex(0xFF8A2A), 1.4);
    // eye stalks: limp in the remains, springy and dizzy when just squashed
    for (int i = 0; i < 2; ++i) {
        // Each stalk starts 16 pixels from the middle. In the remains its eye falls 26 pixels
        // outwards to h - 10; otherwise it stands 8 pixels outwards at h - 48.
        double bx = w / 2 + (i ? 16 : -16);
        double ex = remains ? bx + (i ? 26 : -26) : bx + (i ? 8 : -8);
        double ey = remains ? h - 10 : h - 48;
        cairo_move_to(cr, bx, h - 30);
        // The last control point lies below the eye, so the stalk enters it from underneath.
        cairo_curve_to(cr, bx, ey + 6, ex, ey + 10, ex, ey);
        set(cr, dark);
        cairo_set_line_width(cr, 8);
        cairo_stroke_preserve(cr);
        set(cr, skin);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        circle(cr, ex, ey, 8, hex(0xFFFFFF), 2.2);
        if (remains) {  // crossed-out eyes
            cairo_move_to(cr, ex - 4, ey - 4);
            cairo_line_to(cr, ex + 4, ey + 4);
            cairo_move_to(cr, ex + 4, ey - 4);
            cairo_line_to(cr, ex - 4, ey + 4);
            set(cr, dark);
            cairo_set_line_width(cr, 2.2);
            cairo_stroke(cr);
        } else {  // spiral eyes
            cairo_move_to(cr, ex, ey);
            // Angle and radius grow together. The last step, k = 23, is about two turns round at
            // radius 6.21, still inside the eye's radius of 8.
            for (int k = 1; k < 24; ++k) {
                double a = k * 0.55, rr = k * 0.27;
                cairo_line_to(cr, ex + rr * std::cos(a), ey + rr * std::sin(a));
            }
            set(cr, dark);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    }
    if (!remains) {
        star(cr, 18, 14, 8, hex(0xFFE14A));
        star(cr, w - 18, 18, 7, hex(0xFFE14A));
    }
    // a wobbly tongue
    cairo_move_to(cr, w / 2 - 10, h - 16);
    cairo_curve_to(cr, w / 2 - 6, h - 4, w / 2 + 4, h - 2, w / 2 + 10, h - 10);
    set(cr, dark);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
}

} // namespace

canvas draw_quorbin(int frame) {
    // These frames return a canvas of another height, so callers have to read the size from the
    // picture. Frame 4 is the fresh squash and 5 the remains.
    if (frame >= 4) {
        canvas c(quorbin_w, remains_h);
        quorbin_flat(c.cr(), frame == 5);
        return c;
    }
    canvas c(quorbin_w, quorbin_h);
    cairo_t* cr = c.cr();
    const double w = quorbin_w, h = quorbin_h, cx = w / 2;
    const colour skin = hex(0x5ED83A), belly = hex(0xFFE86A), spot = hex(0xFF8A2A);
    // Gives -0.12, 0 and 0.12 for frames 1 to 3; arms, eye stalks and gaze multiply it by factors
    // of their own.
    const double sway = (frame - 2) * 0.12;  // frames 1–3 sway left, centre, right
    // The middle frame dips by 3 pixels. Only the upper parts add this; the feet, belly and lower
    // body keep fixed heights, so the creature seems to bend and not to slide.
    const double bob = frame == 2 ? 3 : 0;
    // feet
    for (double fx : {-26.0, 26.0}) {
        cairo_move_to(cr, cx + fx - 18, h - 3);
        cairo_curve_to(cr, cx + fx - 20, h - 18, cx + fx + 16, h - 20, cx + fx + 20, h - 3);
        cairo_close_path(cr);
        fill_outline(cr, hex(0xFF8A2A), dark, line);
    }
    // arms behind the body, waving in turn
    for (int i = 0; i < 2; ++i) {
        double side = i ? 1 : -1;
        double wave = (i ? 1 : -1) * sway * 3 + (frame == 2 ? 0.4 : 0);
        double sx = cx + side * 34, sy = 92 + bob;
        // In frame 2 the bob is 3 and the wave 0.4, so the left hand is at 73 - 8.8 = 64.2 and the
        // right one at 81.8.
        double hx = cx + side * 50, hy = 70 + bob + wave * 22 * side;
        // Upper and lower arm meet at the same elbow point, which both calls work out with the
        // same expression; change them together. The hand is drawn last, over the end of the arm.
        limb(cr, sx, sy, (sx + hx) / 2 + side * 6, (sy + hy) / 2 + 8, 9, skin, dark, line);
        limb(cr, (sx + hx) / 2 + side * 6, (sy + hy) / 2 + 8, hx, hy, 9, skin, dark, line);
        circle(cr, hx, hy, 7.5, skin);
    }
    // body: a pear
    cairo_move_to(cr, cx - 16, 56 + bob);
    // The neck points carry the bob and the lower ones do not, so the pear stretches between a
    // moving top and a resting base.
    cairo_curve_to(cr, cx - 30, 72 + bob, cx - 52, 110, cx - 48, 140);
    cairo_curve_to(cr, cx - 46, 168, cx + 46, 168, cx + 48, 140);
    cairo_curve_to(cr, cx + 52, 110, cx + 30, 72 + bob, cx + 16, 56 + bob);
    cairo_curve_to(cr, cx + 10, 40 + bob, cx - 10, 40 + bob, cx - 16, 56 + bob);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 50, 0, cx + 50, 0);
    colour a = shade(skin, 1.3), b = shade(skin, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 0.45, skin.r, skin.g, skin.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // belly with stripes
    ellipse(cr, cx + 2, 132, 30, 26);
    fill_outline(cr, belly, dark, 2.2);
    for (int i = 0; i < 3; ++i) {
        // Stripes sit at 118, 130 and 142 and lose 2 pixels at either end with each step,
        // following the round belly.
        cairo_move_to(cr, cx - 20 + i * 2, 118 + i * 12);
        cairo_curve_to(cr, cx - 6, 122 + i * 12, cx + 10, 122 + i * 12, cx + 24 - i * 2, 118 + i * 12);
    }
    set(cr, shade(belly, 0.78));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Offsets from the centre line, heights and radii again; these spots do move with the bob.
    for (auto s : {std::array<double, 3>{-34, 100, 5}, {36, 106, 4}, {-22, 76, 3.5}, {28, 80, 3}, {-40, 124, 3}})
        circle(cr, cx + s[0], s[1] + bob, s[2], spot, 1.5);
    // mouth: a big toothy smile
    const double my = 88 + bob;
    cairo_move_to(cr, cx - 20, my);
    cairo_curve_to(cr, cx - 10, my + 16, cx + 10, my + 16, cx + 20, my);
    cairo_close_path(cr);
    fill_outline(cr, hex(0x5A0A48), dark, 2.4);
    rounded_rect(cr, cx - 6, my + 1, 12, 6, 1.5);
    fill_outline(cr, hex(0xFFFFFF), dark, 1.4);
    // eye stalks
    for (int i = 0; i < 2; ++i) {
        double side = i ? 1 : -1;
        double bx = cx + side * 8, by = 50 + bob;
        // The sway carries the eyes 3.6 pixels to either side. The eye whose number equals frame %
        // 2 hangs 2 pixels lower: the right one in frames 1 and 3, the left one in frame 2.
        double ex = cx + side * 26 + sway * 30, ey = 22 + (i == frame % 2 ? 2 : 0);
        cairo_move_to(cr, bx, by);
        cairo_curve_to(cr, bx, by - 14, ex, ey + 18, ex, ey);
        set(cr, dark);
        cairo_set_line_width(cr, 10);
        cairo_stroke_preserve(cr);
        set(cr, skin);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        // The gaze stays to the left, with lx at -1.04, -0.8 and -0.56 in turn. In frame 3 the
        // right eye is half shut, as a wink.
        eye(cr, ex, ey, 13, 14, hex(0xFF3FA4), -0.8 + sway * 2, 0.2, frame == 3 && i == 1 ? 0.5 : 0, skin);
    }
    return c;
}

// ---- trash: a dented can with a hungry gremlin inside that throws pizza at the rider ----

namespace {

// top and bottom are heights on the canvas. The can tapers from a half width of 62 at the top to
// 54 near the bottom.
void can_body(cairo_t* cr, double w, double top, double bottom, bool dented) {
    const double cx = w / 2, hw = 62;
    cairo_move_to(cr, cx - hw, top);
    cairo_line_to(cr, cx - hw + 8, bottom - 8);
    cairo_curve_to(cr, cx - hw + 12, bottom + 2, cx + hw - 12, bottom + 2, cx + hw - 8, bottom - 8);
    cairo_line_to(cr, cx + hw, top);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - hw, 0, cx + hw, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.36, 0.42, 0.58);
    cairo_pattern_add_color_stop_rgb(p, 0.3, 0.78, 0.84, 0.94);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 0.6, 0.66, 0.8);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.26, 0.3, 0.46);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // ribs
    for (double t : {0.3, 0.62}) {
        double y = top + (bottom - top) * t;
        // Follows the taper so that the ribs end at the sides: 2.4 pixels in at t = 0.3 and 4.96
        // at t = 0.62.
        double inset = 8 * t;
        cairo_move_to(cr, cx - hw + inset + 1, y);
        cairo_curve_to(cr, cx - 20, y + 8, cx + 20, y + 8, cx + hw - inset - 1, y);
        set(cr, dark);
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        set(cr, hex(0xB8C4DC));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // a dent and a sticker
    if (dented) {
        cairo_move_to(cr, cx + 20, top + 40);
        cairo_curve_to(cr, cx + 30, top + 50, cx + 26, top + 62, cx + 38, top + 70);
        set(cr, hex(0x3A4260));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    // The sticker and its text are both placed from 40 percent of the can's height, so they have
    // to move together.
    rounded_rect(cr, cx - 44, top + (bottom - top) * 0.4, 30, 22, 4);
    fill_outline(cr, hex(0xFF3FA4), dark, 2);
    use_font(cr, font::condensed, 11);
    set(cr, hex(0xFFFFFF));
    cairo_move_to(cr, cx - 41, top + (bottom - top) * 0.4 + 15);
    cairo_show_text(cr, "EAT!");
}

void lid(cairo_t* cr, double cx, double y, double angle, double scale = 1) {
    cairo_save(cr);
    cairo_translate(cr, cx, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    // handle
    cairo_move_to(cr, -14, -12);
    cairo_curve_to(cr, -14, -26, 14, -26, 14, -12);
    set(cr, dark);
    cairo_set_line_width(cr, 9);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xC8D2EA));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // dome
    cairo_move_to(cr, -70, 2);
    cairo_curve_to(cr, -66, -18, 66, -18, 70, 2);
    cairo_curve_to(cr, 40, 8, -40, 8, -70, 2);
    cairo_close_path(cr);
    vertical_fill(cr, -16, hex(0xE6ECF8), 6, hex(0x6A7694));
    cairo_restore(cr);
}

// look shifts the pupils sideways by 3 pixels per unit: -1 is a glance to the left and 0 is
// straight ahead.
void gremlin_eyes(cairo_t* cr, double cx, double y, double look) {
    for (double ex : {-16.0, 10.0}) {
        ellipse(cr, cx + ex, y, 8, 6);
        fill_outline(cr, hex(0xFFF04A), dark, 2);
        circle(cr, cx + ex + look * 3, y + 0.5, 2.8, dark, 0.01);
    }
}

// The gremlin's head and arms above the rim; `arm` 0 = peeking, 1 = pizza held up, 2 = throwing.
void gremlin(cairo_t* cr, double cx, double rim, int arm) {
    const colour fur = hex(0x8C6AB8), mask = hex(0x3A2858);
    // The head rises 12 pixels above the rim when peeking and 30 in the other two poses. Whatever
    // hangs below the rim is covered by the can, which draw_trash paints afterwards.
    double hy = rim - (arm == 0 ? 12 : 30);
    // ears
    for (double ex : {-26.0, 22.0}) {
        cairo_move_to(cr, cx + ex - 9, hy - 10);
        cairo_line_to(cr, cx + ex, hy - 34);
        cairo_line_to(cr, cx + ex + 9, hy - 10);
        cairo_close_path(cr);
        fill_outline(cr, fur, dark, line);
    }
    // Covers the lower ends of the ears, so they must be drawn before the head.
    ellipse(cr, cx - 2, hy, 36, 28);
    fill_outline(cr, fur, dark, line);
    // bandit mask
    cairo_move_to(cr, cx - 36, hy - 6);
    cairo_curve_to(cr, cx - 20, hy - 18, cx + 16, hy - 18, cx + 33, hy - 6);
    cairo_curve_to(cr, cx + 20, hy + 6, cx - 20, hy + 6, cx - 36, hy - 6);
    cairo_close_path(cr);
    set(cr, mask);
    cairo_fill(cr);
    gremlin_eyes(cr, cx - 2, hy - 6, -1);
    // snout and grin
    ellipse(cr, cx - 30, hy + 8, 10, 7);
    fill_outline(cr, hex(0xC8A8E8), dark, 2.2);
    circle(cr, cx - 37, hy + 6, 3.5, dark, 0.01);
    // The peeking pose has no grin or tooth.
    if (arm > 0) {
        cairo_move_to(cr, cx - 24, hy + 14);
        cairo_curve_to(cr, cx - 12, hy + 24, cx + 8, hy + 22, cx + 16, hy + 10);
        set(cr, dark);
        cairo_set_line_width(cr, 2.6);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 14, hy + 18);
        cairo_line_to(cr, cx - 10, hy + 24);
        cairo_line_to(cr, cx - 6, hy + 19);
        fill_outline(cr, hex(0xFFFFFF), dark, 1.2);
    }
    if (arm == 1) {  // pizza held high over its head
        limb(cr, cx + 24, rim - 10, cx + 18, rim - 66, 10, fur, dark, line);
        circle(cr, cx + 18, rim - 70, 8, fur);
        // Painted after the paw so that the pizza lies in front of it. The cheese is a smaller
        // ellipse 2 pixels higher, which leaves the crust showing at the front.
        ellipse(cr, cx + 8, rim - 80, 26, 9);
        fill_outline(cr, hex(0xF0A838), dark, line);
        ellipse(cr, cx + 8, rim - 82, 21, 6);
        set(cr, hex(0xFFD84A));
        cairo_fill(cr);
        for (double px : {-10.0, 2.0, 13.0})
            circle(cr, cx + 8 + px, rim - 82 + (px > 0 ? 1 : -1), 3, hex(0xD8302A), 1.2);
    } else if (arm == 2) {  // the throw: arm flung forward, a swoosh where the pizza went
        limb(cr, cx - 30, rim - 14, cx - 62, rim - 46, 10, fur, dark, line);
        circle(cr, cx - 64, rim - 48, 8, fur);
        // Three strokes, each starting 4 pixels further right and 9 higher than the one before,
        // fan out into the swoosh.
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, cx - 50 + i * 4, rim - 70 - i * 9);
            cairo_curve_to(cr, cx - 30, rim - 90 - i * 8, cx - 10, rim - 80 - i * 6, cx + 4 + i * 6,
                           rim - 60 - i * 4);
            set(cr, dark);
            cairo_set_line_width(cr, 5);
            cairo_stroke_preserve(cr);
            set(cr, hex(0xFFF4C0));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    } else {  // peeking: two paws on the rim
        for (double px : {-34.0, 24.0}) {
            ellipse(cr, cx + px, rim - 2, 9, 6);
            fill_outline(cr, fur, dark, 2.4);
        }
    }
}

// Draws both squashed frames on the low canvas; remains swaps the tilted small lid, eyes and stars
// for a flat lid, a tail and a peel.
void trash_flat(cairo_t* cr, bool remains) {
    const double w = trash_w, h = remains_h, cx = w / 2;
    // squashed can: a crumpled band
    cairo_move_to(cr, cx - 66, h - 4);
    cairo_line_to(cr, cx - 62, h - 26);
    cairo_line_to(cr, cx - 40, h - 22);
    cairo_line_to(cr, cx - 20, h - 30);
    cairo_line_to(cr, cx + 6, h - 24);
    cairo_line_to(cr, cx + 30, h - 31);
    cairo_line_to(cr, cx + 64, h - 25);
    cairo_line_to(cr, cx + 68, h - 4);
    cairo_close_path(cr);
    vertical_fill(cr, h - 32, hex(0xD0D8EC), h, hex(0x4A5270));
    // The creases use the x offsets of four corners in the crumpled top edge, so moving a corner
    // means moving its crease.
    for (double x : {-40.0, -20.0, 6.0, 30.0}) {
        cairo_move_to(cr, cx + x, h - 28);
        cairo_line_to(cr, cx + x + 3, h - 6);
    }
    set(cr, hex(0x3A4260));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    if (remains) {
        // the gremlin's tail and a banana peel poking out, lid fallen flat on top
        lid(cr, cx + 10, h - 28, 0.12, 0.8);
        cairo_move_to(cr, cx - 50, h - 24);
        cairo_curve_to(cr, cx - 62, h - 40, cx - 70, h - 30, cx - 72, h - 44);
        set(cr, dark);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        set(cr, hex(0x8C6AB8));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        cairo_move_to(cr, cx + 40, h - 26);
        cairo_curve_to(cr, cx + 46, h - 44, cx + 56, h - 46, cx + 62, h - 40);
        cairo_curve_to(cr, cx + 54, h - 38, cx + 50, h - 32, cx + 50, h - 26);
        cairo_close_path(cr);
        fill_outline(cr, hex(0xFFE14A), dark, 2.4);
    } else {
        lid(cr, cx - 10, h - 30, -0.25, 0.6);
        gremlin_eyes(cr, cx + 6, h - 16, 0);
        star(cr, 16, 12, 8, hex(0xFFE14A));
        star(cr, w - 16, 10, 7, hex(0xFFE14A));
    }
}

} // namespace

canvas draw_trash(int frame) {
    // Frames 5 and 6 come back on the lower canvas, 5 freshly squashed and 6 as the remains.
    if (frame >= 5) {
        canvas c(trash_w, remains_h);
        trash_flat(c.cr(), frame == 6);
        return c;
    }
    canvas c(trash_w, trash_h);
    cairo_t* cr = c.cr();
    const double w = trash_w, h = trash_h, cx = w / 2;
    const double rim = 100;  // top of the can
    // inside of the can, seen over the rim when the lid lifts
    if (frame >= 3)  // the lid flung open behind the can, hanging on its hinge
        lid(cr, cx + 50, rim - 42, frame == 3 ? 1.15 : 1.25, 0.85);
    // Frame 1 has a shut lid and skips the inside. Otherwise the dark opening goes first, then the
    // gremlin, and the can body last to hide its lower half.
    if (frame > 1) {
        ellipse(cr, cx, rim, 62, 10);
        fill_outline(cr, hex(0x1A1230), dark, line);
        // Maps frames 2, 3 and 4 to arm poses 0, 1 and 2.
        gremlin(cr, cx, rim + 4, frame == 2 ? 0 : frame == 3 ? 1 : 2);
    }
    can_body(cr, w, rim, h - 2, true);
    // rim band
    ellipse(cr, cx, rim, 64, 8);
    set(cr, dark);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xD8E0F2));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Lids that belong in front of the can are drawn here. Frames 3 and 4 need nothing more, as
    // theirs is already behind it.
    switch (frame) {
    case 1:  // lid shut, two yellow eyes glinting in the gap
        lid(cr, cx, rim - 10, 0);
        // The dark gap is painted over the rim and the can, and the eyes over the gap, so these
        // steps have to follow can_body.
        cairo_rectangle(cr, cx - 40, rim - 4, 60, 10);
        set(cr, hex(0x120818));
        cairo_fill(cr);
        gremlin_eyes(cr, cx - 12, rim + 1, -1);
        break;
    case 2:
        lid(cr, cx + 4, rim - 38, 0.15);
        break;
    default:
        break;
    }
    // a fish bone hanging over the rim
    cairo_move_to(cr, cx + 40, rim + 4);
    cairo_line_to(cr, cx + 52, rim + 26);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, cx + 42 + i * 4 - 5, rim + 10 + i * 6);
        cairo_line_to(cr, cx + 42 + i * 4 + 5, rim + 8 + i * 6);
    }
    set(cr, dark);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, cx + 40, rim + 4);
    cairo_line_to(cr, cx + 52, rim + 26);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, cx + 42 + i * 4 - 5, rim + 10 + i * 6);
        cairo_line_to(cr, cx + 42 + i * 4 + 5, rim + 8 + i * 6);
    }
    set(cr, hex(0xF4F4F4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return c;
}

// ---- papa: a whole pepperoni pizza with one slice gone, turning a quarter per frame ----

canvas draw_pizza(int frame) {
    canvas c(pizza_w, pizza_h);
    cairo_t* cr = c.cr();
    const double cx = pizza_w / 2.0, cy = pizza_h / 2.0, r = 22;
    cairo_translate(cr, cx, cy);
    // The minus sign turns it anticlockwise: 0, -90, -180 and -270 degrees for frames 1 to 4. One
    // more step would complete the circle, so the four frames loop.
    cairo_rotate(cr, -(frame - 1) * M_PI / 2);
    // The gap is 0.8 radians wide, about 46 degrees, and faces right in frame 1 and up in frame 2.
    const double gap0 = -0.4, gap1 = 0.4;  // the missing slice
    cairo_move_to(cr, 0, 0);
    // The arc goes the long way round, from 0.4 to just under a full turn. Starting from the
    // centre adds one cut edge and closing the path adds the other.
    cairo_arc(cr, 0, 0, r, gap1, 2 * M_PI + gap0);
    cairo_close_path(cr);
    fill_outline(cr, hex(0xE89A3A), dark, 2.6);
    cairo_move_to(cr, 0, 0);
    // The cheese stops 5 pixels short of the rim and 0.06 radians short of both cuts, so crust
    // shows round it.
    cairo_arc(cr, 0, 0, r - 5, gap1 + 0.06, 2 * M_PI + gap0 - 0.06);
    cairo_close_path(cr);
    set(cr, hex(0xFFD64A));
    cairo_fill(cr);
    // cheese drips and pepperoni
    const double pep[][3] = {{-8, -8, 4.2}, {6, -12, 3.6}, {-11, 6, 3.8}, {3, 10, 4}, {-2, -1, 3}};
    for (const auto& p : pep) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, p[0], p[1], p[2], 0, 2 * M_PI);
        fill_outline(cr, hex(0xD42A2A), dark, 1.4);
        cairo_new_sub_path(cr);
        cairo_arc(cr, p[0] - 1, p[1] - 1, p[2] * 0.35, 0, 2 * M_PI);
        set(cr, hex(0xFF7A5A));
        cairo_fill(cr);
    }
    for (double a : {2.2, 3.6, 4.7}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, std::cos(a) * 12, std::sin(a) * 12, 1.6, 0, 2 * M_PI);
    }
    set(cr, hex(0x3AA83A));
    cairo_fill(cr);
    // slice cuts
    for (double a : {gap1 + 1.5, gap1 + 3.0, gap1 + 4.4}) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, std::cos(a) * (r - 4), std::sin(a) * (r - 4));
    }
    set(cr, shade(hex(0xE89A3A), 0.8));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    return c;
}

} // namespace art
