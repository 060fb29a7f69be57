// Menu buttons (normal and lit), the quit question, the health and progress bars and the pointer.
#include <cmath>

#include "pictures.h"

namespace art {
namespace {

// This ink is shared by the button outline, the backing of both bars and the frame of the finish
// flag, so a change here shows in all of them.
const colour dark = ink::outline;

} // namespace

// Layers go down from back to front: halo, pill, outline, highlight, lettering, twinkle. The
// canvas has the same size lit or not, so the two pictures of a button line up when one replaces
// the other.
canvas draw_button(button which, bool lit) {
    canvas c(button_w, button_h);
    cairo_t* cr = c.cr();
    const char* text = which == button::quit ? "QUIT" : which == button::confirm ? "YES, QUIT" : "NO, RIDE ON!";
    const colour base = which == button::cancel ? hex(0x2FD880) : which == button::confirm ? hex(0xFF3A4A)
                                                                                          : hex(0xFF3FA4);
    // The widest ring reaches 3 * 2 = 6 pixels beyond the pill, so 7 keeps it a pixel clear of the
    // canvas edge. Wider rings need a larger margin.
    const double m = 7;  // room around the pill for the hover glow
    const double x = m, y = m, w = button_w - 2 * m, h = button_h - 2 * m;
    if (lit) {  // a halo in solid rings (it must survive the colour key)
        // The largest ring comes first because each smaller one paints over its middle. The mix
        // amount climbs inwards: 0.14, 0.26, 0.38.
        for (int i = 3; i >= 1; --i) {
            rounded_rect(cr, x - i * 2, y - i * 2, w + i * 4, h + i * 4, h / 2 + i * 2);
            set(cr, mix(shade(base, 1.6), hex(0xFFF7A0), 0.5 - i * 0.12));
            cairo_fill(cr);
        }
    }
    rounded_rect(cr, x, y, w, h, h / 2);
    colour top = lit ? shade(base, 1.5) : shade(base, 0.7), bottom = lit ? base : shade(base, 0.35);
    vgradient(cr, y, top, y + h, bottom);
    // The path is kept so that the outline follows the same pill; a plain fill would clear it and
    // leave nothing to stroke.
    cairo_fill_preserve(cr);
    set(cr, dark);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // glossy upper highlight
    rounded_rect(cr, x + 10, y + 5, w - 20, h * 0.32, h * 0.16);
    set(cr, lit ? hex(0xFFFFFF) : shade(base, 0.95), lit ? 0.75 : 0.6);
    cairo_fill(cr);
    lettering s;
    s.face = font::gothic;
    // The cancel text is the longest, 12 characters against 9 and 4, so it gets the smaller size
    // to fit the same pill.
    s.size = which == button::cancel ? 25 : 28;
    s.top = lit ? hex(0xFFFFFF) : hex(0xE8DCF4);
    s.bottom = lit ? hex(0xFFF7A0) : hex(0xB8A8D0);
    s.outline_width = 5;
    draw_lettering(cr, text, button_w / 2.0, button_h / 2.0 + s.size * 0.36, s);
    if (lit) {  // a twinkle on the corner
        // The star alternates long points 9 pixels out with inner corners 2 pixels off each axis.
        // Its top point lies one pixel above the pill, which the margin has room for.
        const double sx = x + w - 16, sy = y + 8, r = 9;
        cairo_move_to(cr, sx, sy - r);
        cairo_line_to(cr, sx + 2, sy - 2);
        cairo_line_to(cr, sx + r, sy);
        cairo_line_to(cr, sx + 2, sy + 2);
        cairo_line_to(cr, sx, sy + r);
        cairo_line_to(cr, sx - 2, sy + 2);
        cairo_line_to(cr, sx - r, sy);
        cairo_line_to(cr, sx - 2, sy - 2);
        cairo_close_path(cr);
        set(cr, hex(0xFFFFFF));
        cairo_fill(cr);
    }
    return c;
}

// The text is placed at x = 240, half of the 480 pixel width, so the two numbers must change
// together.
canvas draw_question() {
    canvas c(480, 84);
    cairo_t* cr = c.cr();
    lettering s;
    s.face = font::display;
    s.size = 58;
    s.top = hex(0xFFFFFF);
    s.bottom = hex(0x9FE8FF);
    s.outline_width = 9;
    s.depth = 6;
    s.extrude = hex(0x3A1A8A);
    s.slant = 0.1;
    draw_lettering(cr, "Really quit?", 240, 60, s);
    return c;
}

canvas draw_damage_bar() {
    canvas c(damage_w, damage_h);
    cairo_t* cr = c.cr();
    const double w = damage_w, h = damage_h;
    cairo_rectangle(cr, 0, 0, w, h);
    set(cr, dark);
    cairo_fill(cr);
    // a glossy red tube, one notch every 12 pixels so every health shows whole segments
    rounded_rect(cr, 2, 3, w - 4, h - 6, 5);
    // Gradient coordinates are canvas positions, not fractions of the shape, so they repeat the
    // tube's own top and bottom edges.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 3, 0, h - 3);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.7, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 1.0, 0.2, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.02, 0.12);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only the one from the
    // create call, which would otherwise leak.
    cairo_pattern_destroy(p);
    // Each notch is 2 pixels wide and centred on its multiple of 12: the first covers x = 11 to
    // 13.
    for (double x = 12; x < w; x += 12) {
        cairo_rectangle(cr, x - 1, 3, 2, h - 6);
        set(cr, hex(0x6A0A1E));
        cairo_fill(cr);
    }
    // The step must equal the notch spacing, or the hearts drift across the notches. They are
    // centred at x = 7, 19, 31 and so on.
    for (double x = 2; x < w - 2; x += 12) {  // a little heart shine on every segment
        double cx = x + 5, cy = 8;
        cairo_move_to(cr, cx, cy + 4);
        cairo_curve_to(cr, cx - 5, cy, cx - 3, cy - 4, cx, cy - 1.5);
        cairo_curve_to(cr, cx + 3, cy - 4, cx + 5, cy, cx, cy + 4);
        set(cr, hex(0xFFD0D8));
        cairo_fill(cr);
    }
    return c;
}

canvas draw_progress_bar() {
    canvas c(progress_w, progress_h);
    cairo_t* cr = c.cr();
    const double w = progress_w, h = progress_h;
    cairo_rectangle(cr, 0, 0, w, h);
    set(cr, dark);
    cairo_fill(cr);
    rounded_rect(cr, 2, 3, w - 4, h - 6, 5);
    // This gradient runs along the bar rather than down it, so the colour itself changes from blue
    // to cyan with the distance covered.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.2, 0.3, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.95, 1.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    rounded_rect(cr, 4, 5, w - 8, 5, 2.5);
    set(cr, hex(0xFFFFFF), 0.55);
    cairo_fill(cr);
    // Stopping 20 pixels short of the end keeps the marks off the flag, which begins at w - 18.
    for (double x = 40; x < w - 20; x += 40) {
        cairo_rectangle(cr, x - 1, h - 9, 2, 6);
        set(cr, hex(0x0A1A5A));
        cairo_fill(cr);
    }
    // a chequered finish flag at the far end
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) {
            // Four columns of 4 and three rows of 5.5 make 16 by 16.5, exactly the frame stroked
            // afterwards.
            cairo_rectangle(cr, w - 18 + i * 4, 5 + k * 5.5, 4, 5.5);
            set(cr, (i + k) % 2 ? hex(0x101010) : hex(0xFFFFFF));
            cairo_fill(cr);
        }
    cairo_rectangle(cr, w - 18, 5, 16, 16.5);
    set(cr, dark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    return c;
}

// The pointer: a classic arrow whose tip, the hot spot, sits 4 pixels in from the left at half the
// picture's height; the upper half of the picture stays empty.
canvas draw_cursor() {
    canvas c(cursor_w, cursor_h);
    cairo_t* cr = c.cr();
    // Without antialiasing no edge pixel is a blend of the arrow and the empty background.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const double tx = 4.5, ty = cursor_h / 2 + 0.5;
    // The lambda only lays the path; stroking and filling are left to the caller, so shadow and
    // arrow share one outline.
    auto arrow = [&](double dx, double dy) {
        cairo_move_to(cr, tx + dx, ty + dy);
        cairo_line_to(cr, tx + dx, ty + dy + 24);
        cairo_line_to(cr, tx + dx + 6, ty + dy + 19);
        cairo_line_to(cr, tx + dx + 11, ty + dy + 29);
        cairo_line_to(cr, tx + dx + 16, ty + dy + 27);
        cairo_line_to(cr, tx + dx + 11, ty + dy + 17);
        cairo_line_to(cr, tx + dx + 18, ty + dy + 17);
        cairo_close_path(cr);
    };
    arrow(3, 2);  // drop shadow
    set(cr, hex(0x5A1A8A));
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    arrow(0, 0);
    set(cr, hex(0x0A0418));
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    // Filling after the stroke covers the inner half of the 3 pixel line, leaving about 1.5 pixels
    // of outline around the arrow.
    vgradient(cr, ty, hex(0xFFFFFF), ty + 28, hex(0xFFE14A));
    cairo_fill(cr);
    return c;
}

} // namespace art
