// Full-screen pictures: the studio splash, the two title frames, the rider choice, the quit
// confirmation, the crash and win screens and the three level title cards.
#include <cmath>
#include <string>

#include "backdrops.h"
#include "pictures.h"

namespace art {
namespace {

// The outline colour shared by the pictures below, handed to fill_outline or used as the wider,
// darker stroke beneath a coloured one.
const colour dark = ink::outline;

// Fills a four-pointed star centred on (x, y). Both control points of each curve sit at the same
// spot, a tenth of r from the centre on each axis, which pulls the sides inward and leaves thin
// points. With r = 12 the tips are 12 px out and the sides bend towards a spot 1.2 px across and
// down from the centre.
void sparkle(cairo_t* cr, double x, double y, double r, colour c) {
    cairo_move_to(cr, x, y - r);
    cairo_curve_to(cr, x + r * 0.1, y - r * 0.1, x + r * 0.1, y - r * 0.1, x + r, y);
    cairo_curve_to(cr, x + r * 0.1, y + r * 0.1, x + r * 0.1, y + r * 0.1, x, y + r);
    cairo_curve_to(cr, x - r * 0.1, y + r * 0.1, x - r * 0.1, y + r * 0.1, x - r, y);
    cairo_curve_to(cr, x - r * 0.1, y - r * 0.1, x - r * 0.1, y - r * 0.1, x, y - r);
    cairo_close_path(cr);
    set(cr, c);
    cairo_fill(cr);
}

// Lays one translucent rectangle over everything painted so far, so it has to come after the
// backdrop and before whatever should stay bright. An alpha of 0.6 lets 40% of the backdrop
// through.
void darken(cairo_t* cr, double alpha, colour tint = hex(0x0A0420)) {
    cairo_rectangle(cr, 0, 0, 640, 480);
    set(cr, tint, alpha);
    cairo_fill(cr);
}

// Plain readable text with an outline, centred on cx.
void caption(cairo_t* cr, const std::string& text, double cx, double baseline, double size, colour fill,
             font f = font::bold, double outline = 4) {
    lettering s;
    s.face = f;
    s.size = size;
    // With the same colour at top and bottom the letters come out flat, without a gradient.
    s.top = s.bottom = fill;
    s.outline_width = outline;
    draw_lettering(cr, text, cx, baseline, s);
}

// A rider picture pasted into a scene, standing with its bottom at (cx, ground).
void place_rider(cairo_t* cr, rider who, int pose, double cx, double ground, double scale = 1, double spin = 0) {
    // The rider is drawn on its own canvas first. That canvas must live until cairo_paint has run,
    // because the source surface belongs to it.
    canvas r = draw_rider(who, pose);
    cairo_save(cr);
    // The calls apply to the picture in reverse: it is scaled, then turned, then moved. The pivot
    // is therefore (cx, ground), the bottom centre of the picture, and a spin swings the body
    // around the feet rather than around its middle.
    cairo_translate(cr, cx, ground);
    cairo_rotate(cr, spin);
    cairo_scale(cr, scale, scale);
    // The offset puts the bottom centre of the picture on the origin, which the transforms above
    // have moved to (cx, ground).
    cairo_set_source_surface(cr, r.surface(), -r.width() / 2.0, -r.height());
    cairo_paint(cr);
    cairo_restore(cr);
}

// A synthwave floor grid vanishing towards the horizon.
void grid_floor(cairo_t* cr, double horizon, colour c) {
    cairo_rectangle(cr, 0, horizon, 640, 480 - horizon);
    vgradient(cr, horizon, hex(0x1A0530), 480, hex(0x05010E));
    cairo_fill(cr);
    // 25 lines fan out from the horizon, 8 px apart at the top and 90 px apart at the foot. The
    // outermost runs from x = 416 to x = 1400, so the canvas edge cuts it off.
    for (int i = -12; i <= 12; ++i) {
        cairo_move_to(cr, 320 + i * 8, horizon);
        cairo_line_to(cr, 320 + i * 90, 480);
    }
    for (int k = 0; k < 9; ++k) {
        // The exponent crowds the cross lines near the horizon to give depth. With a horizon of
        // 330, k = 1 lands about 1.5 px below it, k = 4 about 33 px below, and k = 8 exactly on
        // 480.
        double y = horizon + (480 - horizon) * std::pow(k / 8.0, 2.2);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, 640, y);
    }
    set(cr, c);
    cairo_set_line_width(cr, 2);
    // The fan and the cross lines were gathered in one path, so a single stroke draws the whole
    // grid.
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, horizon - 1, 640, 3);
    set(cr, shade(c, 1.5));
    cairo_fill(cr);
}

} // namespace

// ---- the studio splash ----

canvas draw_vexlor() {
    // The layout below is written in literal 640 by 480 coordinates, as in the other screens.
    // Changing screen_w or screen_h alone would not move or stretch it.
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x05020E), hex(0x2A0840));
    stars(cr, 640, 300, 120, 3);
    // a setting sun striped like a 1980s poster
    cairo_save(cr);
    cairo_new_sub_path(cr);
    // With y pointing down, the angles from pi to 2 pi trace the upper half of the circle. Closing
    // the path gives a flat base at y = 330, the same height as the floor's horizon.
    cairo_arc(cr, 320, 330, 120, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    // The clip holds the gradient and the stripes inside the half disc. A clip can't be widened
    // again by drawing calls, so the save and restore around this part are what bring the full
    // canvas back.
    cairo_clip(cr);
    vgradient(cr, 210, hex(0xFFE14A), 330, hex(0xFF2A8A));
    cairo_paint(cr);
    for (int i = 0; i < 6; ++i) {
        double y = 262 + i * 12;
        // The stripes thicken towards the base, from 2 px at y = 262 to 8.5 px at y = 322. The
        // last one ends at 330.5, and the clip trims it at 330.
        cairo_rectangle(cr, 180, y, 280, 2 + i * 1.3);
    }
    set(cr, hex(0x2A0840));
    cairo_fill(cr);
    cairo_restore(cr);
    grid_floor(cr, 330, hex(0xFF2AA8));
    // the emblem: a faceted V in a neon hexagon
    const double ex = 320, ey = 150;
    // Starting from an empty path lets the first cairo_line_to act as a move, so the loop needs no
    // special case for its first corner.
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        // The 30 degree offset makes the hexagon stand on a corner, with one point at the top and
        // one at the bottom.
        double a = M_PI / 6 + i * M_PI / 3;
        cairo_line_to(cr, ex + 74 * std::cos(a), ey + 74 * std::sin(a));
    }
    cairo_close_path(cr);
    // The neon glow is five faint strokes on the same outline, 36 px wide down to 12 px. They
    // overlap most along the line itself, where 10% each adds up to about 41%. The path is
    // preserved throughout, because the dark fill and the bright stroke that follow reuse it, and
    // the fill hides the inner half of the glow.
    for (int i = 5; i >= 1; --i) {
        set(cr, hex(0x3FF2FF), 0.1);
        cairo_set_line_width(cr, 6 + i * 6);
        cairo_stroke_preserve(cr);
    }
    set(cr, hex(0x0A0418));
    cairo_fill_preserve(cr);
    set(cr, hex(0x3FF2FF));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Draws one triangular face. Each arm of the V takes two faces that share a long edge, the
    // outer one light and the inner one darker, which makes the arm look folded.
    auto facet = [&](double x0, double y0, double x1, double y1, double x2, double y2, colour col) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        cairo_close_path(cr);
        fill_outline(cr, col, dark, 2.5);
    };
    facet(ex - 50, ey - 44, ex - 22, ey - 44, ex, ey + 50, hex(0xFF5FB8));
    facet(ex - 22, ey - 44, ex, ey + 50, ex, ey + 6, hex(0xC82A88));
    facet(ex + 50, ey - 44, ex + 22, ey - 44, ex, ey + 50, hex(0xFFE14A));
    facet(ex + 22, ey - 44, ex, ey + 50, ex, ey + 6, hex(0xE8A020));
    sparkle(cr, ex - 40, ey - 40, 12, hex(0xFFFFFF));
    // chrome lettering
    lettering name;
    name.face = font::gothic;
    name.size = 92;
    name.top = hex(0xFFFFFF);
    name.bottom = hex(0x3A7AFF);
    name.outline_width = 7;
    name.depth = 6;
    name.extrude = hex(0x5A1A8A);
    name.glowcolour = hex(0xFF3FA4);
    name.glowalpha = 0.4;
    draw_lettering(cr, "VEXLOR", 320, 325, name);
    // the horizon line of the chrome
    cairo_save(cr);
    // The word is laid out a second time to serve as a clip, so font, size, text, centre and
    // baseline must match the lettering above. If one changes without the other, the horizon line
    // slips off the letters.
    use_font(cr, font::gothic, 92);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "VEXLOR", &e);
    cairo_move_to(cr, 320 - e.x_advance / 2, 325);
    cairo_text_path(cr, "VEXLOR");
    cairo_clip(cr);
    // A dark band from 288 to 292 with a white one from 292 to 295 just under it, both visible
    // inside the letters alone.
    cairo_rectangle(cr, 0, 288, 640, 4);
    set(cr, hex(0x1A2A8A));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 292, 640, 3);
    set(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    cairo_restore(cr);
    lettering tag;
    tag.face = font::displayitalic;
    tag.size = 34;
    tag.top = hex(0xFF9AD8);
    tag.bottom = hex(0xFF3FA4);
    tag.outline_width = 5;
    draw_lettering(cr, "games that go fast", 320, 380, tag);
    caption(cr, "presents", 320, 440, 18, hex(0xB8A8E0), font::bold, 3);
    sparkle(cr, 520, 230, 10, hex(0xFFFFFF));
    sparkle(cr, 110, 270, 8, hex(0xFFE14A));
    return c;
}

// ---- the title: the logo over the night city, with the three riders ----

canvas draw_title(bool lit) {
    // Both frames make the same scene calls at the same positions. What lit changes is the glow,
    // the logo colours, the strength of the streak, the sparkles and the click line. Keep
    // positions independent of it, or the picture will jump when one frame replaces the other.
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x070420), hex(0x5A1E78));
    stars(cr, 640, 280, 130, 8);
    moon(cr, 540, 80, 38);
    skyline(cr, -20, 660, 330, 50, 170, hex(0x22184C), hex(0xC8A0FF), 0.18, 44);
    skyline(cr, -20, 660, 360, 40, 120, hex(0x160E34), hex(0xFFC860), 0.32, 45);
    // the street
    cairo_rectangle(cr, 0, 400, 640, 80);
    vgradient(cr, 400, hex(0x3A2E58), 480, hex(0x120C22));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 398, 640, 4);
    set(cr, hex(0xD8CCF0));
    cairo_fill(cr);
    // Lane dashes 40 px long with 40 px gaps, gathered in one path and stroked together.
    for (double x = 0; x < 640; x += 80) {
        cairo_move_to(cr, x + 10, 446);
        cairo_line_to(cr, x + 50, 446);
    }
    set(cr, hex(0xFFD21A));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // a glow behind the logo that comes and goes
    if (lit)
        glow(cr, 320, 135, 300, hex(0xFF3FA4), 0.55);
    // the riders, leaping out under the logo
    place_rider(cr, rider::wezz, 3, 525, 404, 0.82);
    place_rider(cr, rider::yorv, 4, 115, 404, 0.82);
    // zalik bounces between them, a shadow on the road below
    ellipse(cr, 322, 404, 44, 6);
    set(cr, hex(0x0A0618));
    cairo_fill(cr);
    // This rider's bottom is at 390 while the shadow is centred on 404, and the 14 px between them
    // makes him look airborne. The shadow is painted first so that it stays beneath him.
    place_rider(cr, rider::zalik, 6, 330, 390, 0.82);
    // the logo
    lettering logo;
    logo.face = font::display;
    logo.size = 150;
    logo.top = lit ? hex(0xFFF7A0) : hex(0xF0D070);
    logo.bottom = lit ? hex(0xFF3F8A) : hex(0xC02A6A);
    logo.outline_width = 10;
    logo.depth = 12;
    logo.extrude = lit ? hex(0x6A1AB0) : hex(0x4A1080);
    logo.glowcolour = hex(0xFFE14A);
    logo.glowalpha = lit ? 0.7 : 0;
    logo.glowradius = 18;
    logo.slant = 0.12;
    draw_lettering(cr, "Dorvel", 320, 170, logo);
    // a shine streak across the letters
    cairo_save(cr);
    use_font(cr, font::display, 150);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "Dorvel", &e);
    cairo_matrix_t shear;
    // The shear maps x to x - 0.12y + 20.4, which leaves the baseline at y = 170 where it was and
    // leans higher points to the right: at y = 70 the shift is 12 px. The factor must stay equal
    // to logo.slant, or the streak's clip won't fit the letters.
    cairo_matrix_init(&shear, 1, 0, -0.12, 1, 0.12 * 170, 0);
    cairo_transform(cr, &shear);
    cairo_move_to(cr, 320 - e.x_advance / 2, 170);
    cairo_text_path(cr, "Dorvel");
    // Restoring undoes the shear but keeps the path, since cairo's path is not part of the saved
    // state. The next save and clip can then use the slanted letters while the streak is given in
    // plain screen coordinates.
    cairo_restore(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The streak is a slanted band 14 px high that rises 22 px from left to right, and the clip
    // shows it where it crosses the letters.
    cairo_move_to(cr, 0, 77);
    cairo_line_to(cr, 640, 55);
    cairo_line_to(cr, 640, 69);
    cairo_line_to(cr, 0, 91);
    cairo_close_path(cr);
    set(cr, hex(0xFFFFFF), lit ? 0.7 : 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    lettering sub;
    sub.face = font::displayitalic;
    sub.size = 28;
    sub.top = hex(0xFFFFFF);
    sub.bottom = hex(0x9FE8FF);
    sub.outline_width = 5;
    draw_lettering(cr, "the midnight ride", 320, 214, sub);
    if (lit) {
        sparkle(cr, 120, 60, 16, hex(0xFFFFFF));
        sparkle(cr, 515, 200, 12, hex(0xFFF7A0));
        sparkle(cr, 80, 200, 9, hex(0x9FE8FF));
        lettering click;
        click.face = font::bold;
        click.size = 26;
        click.top = hex(0xFFFFFF);
        click.bottom = hex(0xFFE14A);
        click.outline_width = 6;
        click.glowcolour = hex(0xFFE14A);
        click.glowalpha = 0.35;
        click.glowradius = 10;
        draw_lettering(cr, "CLICK TO START", 320, 462, click);
    }
    caption(cr, "(c) 1997 Vexlor", 580, 474, 11, hex(0xB8A8E0), font::condensed, 3);
    return c;
}

// ---- rider choice: spotlights on three stages, name plates below ----

canvas draw_choice_screen() {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    {
        // The inner block lets the wall canvas go as soon as it has been copied onto the screen.
        canvas wall = draw_wall();
        blur(wall, 4, true);
        c.paint(wall, 0, 0);
    }
    darken(cr, 0.6);
    // the floor of a little stage
    cairo_rectangle(cr, 0, 320, 640, 160);
    vgradient(cr, 320, hex(0x3A2050), 480, hex(0x100820));
    cairo_fill(cr);
    for (double x = -40; x < 700; x += 48) {
        cairo_move_to(cr, 320 + (x - 320) * 0.6, 320);
        cairo_line_to(cr, 320 + (x - 320) * 1.5, 480);
    }
    set(cr, hex(0x4A2A68));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, 318, 640, 3);
    set(cr, hex(0xA878D8));
    cairo_fill(cr);
    // xs, spot, names and strengths are parallel arrays, so a given index must mean the same rider
    // in all four. The riders themselves are not drawn here: the discs stay empty.
    const double xs[] = {100, 300, 520};
    const colour spot[] = {hex(0xFF5A5A), hex(0x3FF2C8), hex(0xFFA83A)};
    for (int i = 0; i < 3; ++i) {
        double x = xs[i];
        // spotlight cone from above
        cairo_move_to(cr, x - 18, 0);
        cairo_line_to(cr, x + 18, 0);
        cairo_line_to(cr, x + 78, 322);
        cairo_line_to(cr, x - 78, 322);
        cairo_close_path(cr);
        // The beam grows stronger on its way down, from 8% opacity at the top to 32% at the disc,
        // while it widens from 36 px to 156 px.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 322);
        cairo_pattern_add_color_stop_rgba(p, 0, spot[i].r, spot[i].g, spot[i].b, 0.08);
        cairo_pattern_add_color_stop_rgba(p, 1, spot[i].r, spot[i].g, spot[i].b, 0.32);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        // Drops this function's own reference to the pattern. The context holds another for as
        // long as the pattern is its source.
        cairo_pattern_destroy(p);
        // a round stage disc where the rider stands
        ellipse(cr, x, 322, 80, 14);
        fill_outline(cr, shade(spot[i], 0.45), dark, 3);
        // A smaller, lighter ellipse 2 px higher leaves the darker one showing as the rim of the
        // disc.
        ellipse(cr, x, 320, 72, 10);
        set(cr, shade(spot[i], 0.85));
        cairo_fill(cr);
    }
    // heading
    lettering head;
    head.face = font::display;
    head.size = 50;
    head.top = hex(0xFFF7A0);
    head.bottom = hex(0xFF7A2A);
    head.outline_width = 8;
    head.depth = 5;
    head.extrude = hex(0x6A1AB0);
    head.glowcolour = hex(0xFF3FA4);
    head.glowalpha = 0.35;
    draw_lettering(cr, "Choose your rider", 320, 62, head);
    // name plates with each rider's strength
    const char* names[] = {"YORV", "ZALIK", "WEZZ"};
    const char* strengths[] = {"fast", "high jumper", "tough"};
    for (int i = 0; i < 3; ++i) {
        double x = xs[i];
        rounded_rect(cr, x - 74, 334, 148, 48, 10);
        vgradient(cr, 334, shade(spot[i], 1.1), 382, shade(spot[i], 0.55));
        cairo_fill_preserve(cr);
        set(cr, dark);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        rounded_rect(cr, x - 69, 338, 138, 8, 4);
        set(cr, hex(0xFFFFFF), 0.35);
        cairo_fill(cr);
        caption(cr, names[i], x, 360, 24, hex(0xFFFFFF), font::gothic, 5);
        caption(cr, strengths[i], x, 378, 15, hex(0xFFF7A0), font::bold, 3.5);
    }
    return c;
}

// ---- quit confirmation: a sleepy moon over the roofs ----

canvas draw_quit_screen() {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x060318), hex(0x3A1858));
    stars(cr, 640, 360, 110, 71);
    skyline(cr, -20, 660, 480, 60, 150, hex(0x160E34), hex(0xFFC860), 0.25, 72);
    // the sleepy moon with a nightcap
    const double mx = 530, my = 226, r = 56;
    glow(cr, mx, my, r * 2.6, hex(0xFFF0C0), 0.3);
    cairo_new_sub_path(cr);
    cairo_arc(cr, mx, my, r, 0, 2 * M_PI);
    fill_outline(cr, hex(0xFFF0B0), dark, 4);
    cairo_new_sub_path(cr);
    cairo_arc(cr, mx + 22, my - 8, r * 0.9, 0, 2 * M_PI);
    set(cr, hex(0xF0D890));
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, mx, my, r - 2, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, mx - 40, my + 30, r * 0.9, 0, 2 * M_PI);
    set(cr, hex(0xF0D890));
    cairo_fill(cr);
    cairo_restore(cr);
    for (double ex : {-20.0, 16.0}) {  // closed eyes
        cairo_new_sub_path(cr);
        // With y pointing down this is the lower part of the circle, so each eye is a sagging
        // curve. Stopping 0.2 radians short at both ends keeps the lids shallow.
        cairo_arc(cr, mx + ex, my - 4, 9, 0.2, M_PI - 0.2);
        set(cr, dark);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, mx - 2, my + 24, 6, 0, 2 * M_PI);
    fill_outline(cr, hex(0x8A2A4A), dark, 3);
    ellipse(cr, mx - 34, my + 14, 9, 5);
    set(cr, hex(0xFF9AA8));
    cairo_fill(cr);
    // The nightcap is one closed shape: over the crown, out to the drooping tip on the right, back
    // to the brim, then along the brim to the start. The second and third curves meet the crown at
    // the same point, (mx + 50, my - 36), and must move together.
    cairo_move_to(cr, mx - 50, my - 30);
    cairo_curve_to(cr, mx - 30, my - 90, mx + 30, my - 90, mx + 50, my - 36);
    cairo_curve_to(cr, mx + 60, my - 80, mx + 80, my - 96, mx + 96, my - 70);
    cairo_curve_to(cr, mx + 70, my - 60, mx + 50, my - 40, mx + 50, my - 36);
    cairo_curve_to(cr, mx + 10, my - 50, mx - 20, my - 46, mx - 50, my - 30);
    cairo_close_path(cr);
    fill_outline(cr, hex(0x3A6AFF), dark, 4);
    cairo_new_sub_path(cr);
    // The bobble is drawn after the cap so that it covers the tip at (mx + 96, my - 70).
    cairo_arc(cr, mx + 98, my - 70, 10, 0, 2 * M_PI);
    fill_outline(cr, hex(0xFFFFFF), dark, 3);
    caption(cr, "z", 492, 176, 20, hex(0xDCE8FF), font::display, 4);
    caption(cr, "Z", 472, 150, 28, hex(0xDCE8FF), font::display, 4);
    caption(cr, "Z", 446, 122, 38, hex(0xDCE8FF), font::display, 5);
    // a quiet street lamp on the left, and a line of reassurance at the foot
    cairo_move_to(cr, 70, 480);
    cairo_line_to(cr, 70, 160);
    cairo_curve_to(cr, 70, 130, 110, 130, 112, 150);
    set(cr, dark);
    cairo_set_line_width(cr, 9);
    // The path is kept for a second, thinner stroke. 4 px of blue over 9 px of dark leaves a 2.5
    // px outline on each side of the post.
    cairo_stroke_preserve(cr);
    set(cr, hex(0x4A5A80));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The glow goes down before the lamp head, so the head stays crisp on top of it.
    glow(cr, 112, 160, 90, hex(0xFFC860), 0.5);
    ellipse(cr, 112, 156, 16, 8);
    fill_outline(cr, hex(0xFFF4C8), dark, 3);
    caption(cr, "The city will wait for you.", 320, 470, 16, hex(0xB8A8E0), font::bold, 3);
    return c;
}

// ---- crash: a comic burst ----

canvas draw_crash_screen() {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    // radiating rays
    cairo_rectangle(cr, 0, 0, 640, 480);
    set(cr, hex(0x3A0820));
    cairo_fill(cr);
    for (int i = 0; i < 24; ++i) {
        // A ray every 15 degrees, each 7.5 degrees wide, leaves gaps as wide as the rays. The 900
        // px length reaches well past the farthest corner, which is about 412 px from the centre.
        double a0 = i * 2 * M_PI / 24, a1 = a0 + M_PI / 24;
        cairo_move_to(cr, 320, 220);
        cairo_line_to(cr, 320 + 900 * std::cos(a0), 220 + 900 * std::sin(a0));
        cairo_line_to(cr, 320 + 900 * std::cos(a1), 220 + 900 * std::sin(a1));
        cairo_close_path(cr);
    }
    set(cr, hex(0x6A1030));
    cairo_fill(cr);
    // the burst
    rng r(13);
    // Draws one jagged star. The lambda shares r by reference, so the second call carries on with
    // the random sequence and gets spikes of its own instead of a scaled copy.
    auto burst = [&](double scale, colour col, double lw) {
        cairo_new_path(cr);
        for (int i = 0; i < 28; ++i) {
            // Odd corners are the notches at 150, and even ones are spikes between 220 and 280, so
            // a random number is drawn for the spikes alone. The factors 1.2 and 0.8 then flatten
            // the star to suit a wide screen.
            double a = i * 2 * M_PI / 28, rr = (i % 2 ? 150 : 250 + r.range(-30, 30)) * scale;
            cairo_line_to(cr, 320 + rr * std::cos(a) * 1.2, 220 + rr * std::sin(a) * 0.8);
        }
        cairo_close_path(cr);
        fill_outline(cr, col, dark, lw);
    };
    burst(1.0, hex(0xFF7A1A), 8);
    // At 0.72 the spikes reach at most about 202, against at least 220 for the large star at the
    // same angles, so an orange border shows all round.
    burst(0.72, hex(0xFFE14A), 6);
    lettering big;
    big.face = font::display;
    big.size = 120;
    big.top = hex(0xFFFFFF);
    big.bottom = hex(0xFF3A3A);
    big.outline_width = 10;
    big.depth = 10;
    big.extrude = hex(0x6A0A2A);
    big.slant = 0.18;
    draw_lettering(cr, "CRASH!", 320, 262, big);
    // a rider tumbling head over heels, the two halves of a snapped board and a lost wheel
    place_rider(cr, rider::yorv, 5, 40, 318, 0.62, 1.9);
    // Each piece of the board is drawn around its own origin, then moved and tilted, so its shape
    // can be edited without working out screen positions.
    cairo_save(cr);
    cairo_translate(cr, 500, 370);
    cairo_rotate(cr, -0.35);
    rounded_rect(cr, -40, -9, 80, 18, 8);
    fill_outline(cr, hex(0xFFB01E), dark, 4);
    // The zigzag on the right-hand end marks where the board broke.
    cairo_move_to(cr, 40, -9);
    cairo_line_to(cr, 46, -2);
    cairo_line_to(cr, 40, 2);
    cairo_line_to(cr, 47, 9);
    set(cr, dark);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 585, 340);
    cairo_rotate(cr, 0.6);
    rounded_rect(cr, -30, -9, 60, 18, 8);
    fill_outline(cr, hex(0xFFB01E), dark, 4);
    cairo_restore(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 560, 90, 16, 0, 2 * M_PI);
    fill_outline(cr, hex(0x20C8F0), dark, 4);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 560, 90, 6, 0, 2 * M_PI);
    fill_outline(cr, hex(0xFFFFFF), dark, 2);
    for (int i = 0; i < 5; ++i) {
        // Five sparkles, 72 degrees apart, on a flat ellipse around (320, 330).
        double a = i * 2 * M_PI / 5;
        sparkle(cr, 320 + 150 * std::cos(a), 330 + 26 * std::sin(a), 14, hex(0xFFF7A0));
    }
    caption(cr, "Ouch! Click to ride again", 320, 440, 26, hex(0xFFFFFF), font::bold, 6);
    return c;
}

// ---- win: fireworks over the city and a trophy ----

canvas draw_win_screen() {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    night_sky(cr, 640, 480, hex(0x070420), hex(0x7A2A6A));
    stars(cr, 640, 300, 100, 99);
    // fireworks
    const struct {
        double x, y, r;
        uint32_t c;
    } fw[] = {{110, 110, 80, 0xFF3FA4}, {520, 90, 90, 0x3FF2FF}, {330, 60, 50, 0xFFE14A}, {600, 260, 50, 0x9BEF3A}};
    for (const auto& f : fw) {
        glow(cr, f.x, f.y, f.r * 1.3, hex(f.c), 0.35);
        // 18 streaks at 20 degree steps, each running from a quarter of the radius to the full
        // radius with a sparkle at its tip. For the first burst that is from 20 px to 80 px out.
        for (int i = 0; i < 18; ++i) {
            double a = i * 2 * M_PI / 18;
            double x0 = f.x + std::cos(a) * f.r * 0.25, y0 = f.y + std::sin(a) * f.r * 0.25;
            double x1 = f.x + std::cos(a) * f.r, y1 = f.y + std::sin(a) * f.r;
            limb(cr, x0, y0, x1, y1, 3, hex(f.c), dark, 1);
            sparkle(cr, x1, y1, 6, shade(hex(f.c), 1.6));
        }
    }
    // Painted after the fireworks so that the roofs stand in front of them.
    skyline(cr, -20, 660, 480, 60, 170, hex(0x160E34), hex(0xFFC860), 0.35, 88);
    // trophy
    const double tx = 320, ty = 250;
    glow(cr, tx, ty, 140, hex(0xFFE14A), 0.5);
    // The trophy is built from the plinth upwards and the cup comes last, covering the top 6 px of
    // the stem and the inner parts of the handles.
    rounded_rect(cr, tx - 50, ty + 80, 100, 26, 4);
    fill_outline(cr, hex(0x6A3A1A), dark, 4);
    rounded_rect(cr, tx - 34, ty + 64, 68, 20, 3);
    fill_outline(cr, hex(0xE8A020), dark, 4);
    cairo_rectangle(cr, tx - 8, ty + 20, 16, 46);
    fill_outline(cr, hex(0xE8A020), dark, 4);
    // Both handles come from the same code mirrored around tx. The dark 14 px ring under the gold
    // 6 px one leaves a 4 px outline on either side.
    for (int side : {-1, 1}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, tx + side * 58, ty - 30, 22, 0, 2 * M_PI);
        set(cr, dark);
        cairo_set_line_width(cr, 14);
        cairo_stroke_preserve(cr);
        set(cr, hex(0xFFC83A));
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, tx - 64, ty - 64);
    cairo_line_to(cr, tx + 64, ty - 64);
    cairo_curve_to(cr, tx + 64, ty, tx + 30, ty + 26, tx, ty + 26);
    cairo_curve_to(cr, tx - 30, ty + 26, tx - 64, ty, tx - 64, ty - 64);
    cairo_close_path(cr);
    // The gradient runs across the cup, with its bright band at 35% of the width, about 19 px left
    // of the middle, so the metal looks rounded.
    cairo_pattern_t* p = cairo_pattern_create_linear(tx - 64, 0, tx + 64, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.55, 0.1);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 1.0, 0.95, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.8, 0.45, 0.05);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, dark);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    caption(cr, "1", tx, ty - 6, 56, hex(0xFFFFFF), font::display, 6);
    sparkle(cr, tx - 40, ty - 50, 12, hex(0xFFFFFF));
    lettering big;
    big.face = font::display;
    big.size = 96;
    big.top = hex(0xFFFFFF);
    big.bottom = hex(0xFFC83A);
    big.outline_width = 10;
    big.depth = 8;
    big.extrude = hex(0x6A1AB0);
    big.glowcolour = hex(0xFFE14A);
    big.glowalpha = 0.45;
    big.slant = 0.1;
    draw_lettering(cr, "You win!", 320, 130, big);
    place_rider(cr, rider::yorv, 6, 80, 420, 0.62, -0.15);
    place_rider(cr, rider::zalik, 6, 566, 420, 0.62, 0.1);
    caption(cr, "Home before sunrise. What a ride!", 320, 440, 24, hex(0xFFFFFF), font::bold, 6);
    // confetti
    rng r(5);
    for (int i = 0; i < 70; ++i) {
        double x = r.range(0, 640), y = r.range(150, 400);
        // Keeps confetti away from the trophy: pieces with x between 200 and 440 are dropped
        // unless they lie at y = 380 or lower. Dropped pieces are not replaced, so fewer than 70
        // may appear. They also skip the random draws for angle and colour, so changing this test
        // alters the pieces that follow as well.
        if (std::fabs(x - 320) < 120 && y < 380)
            continue;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // Half a turn is enough, because a rectangle looks the same after 180 degrees.
        cairo_rotate(cr, r.range(0, M_PI));
        cairo_rectangle(cr, -4, -2, 8, 4);
        const uint32_t cols[] = {0xFF3FA4, 0x3FF2FF, 0xFFE14A, 0x9BEF3A, 0xFF7B1C};
        // The bound given to below must equal the number of entries in cols.
        fill_outline(cr, hex(cols[r.below(5)]), dark, 1);
        cairo_restore(cr);
    }
    return c;
}

// ---- level title cards ----

canvas draw_level_card(int level) {
    canvas c(screen_w, screen_h);
    cairo_t* cr = c.cr();
    {
        // level must be 1, 2 or 3. The choice here would take other values as the rooftops, but
        // band, names and tips are indexed with level - 1 and have three entries each.
        canvas scene = level == 1 ? draw_wall() : level == 2 ? draw_grate() : draw_rooftops();
        blur(scene, 6, true);
        c.paint(scene, 0, 0);
    }
    darken(cr, 0.5);
    // a tilted banner
    cairo_save(cr);
    // From here to the restore, coordinates are relative to the middle of the banner, so plate,
    // frame and level number tilt as one. The turn of -0.06 radians lifts the right end by about
    // 18 px.
    cairo_translate(cr, 320, 230);
    cairo_rotate(cr, -0.06);
    const colour band[] = {hex(0xFF3FA4), hex(0x3FD8A0), hex(0xFF9A2A)};
    rounded_rect(cr, -300, -70, 600, 140, 14);
    vgradient(cr, -70, shade(band[level - 1], 1.2), 70, shade(band[level - 1], 0.5));
    cairo_fill_preserve(cr);
    set(cr, dark);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    rounded_rect(cr, -288, -58, 576, 116, 10);
    set(cr, hex(0xFFFFFF), 0.5);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    lettering big;
    big.face = font::display;
    big.size = 92;
    big.top = hex(0xFFFFFF);
    big.bottom = hex(0xFFE14A);
    big.outline_width = 10;
    big.depth = 8;
    big.extrude = hex(0x3A0A5A);
    big.slant = 0.1;
    draw_lettering(cr, "Level " + std::to_string(level), 0, 30, big);
    cairo_restore(cr);
    const char* names[] = {"The Back Alley", "The Grate Works", "Over the Rooftops"};
    lettering name;
    name.face = font::displayitalic;
    name.size = 40;
    name.top = hex(0xFFFFFF);
    name.bottom = hex(0x9FE8FF);
    name.outline_width = 7;
    name.glowcolour = hex(0x3FF2FF);
    name.glowalpha = 0.3;
    draw_lettering(cr, names[level - 1], 320, 360, name);
    const char* tips[] = {"Jump the vrells, squash the quorbins!", "Mind the fans. Watch for flying pizza!",
                          "Last stretch home. Ride like the wind!"};
    // Later cards need just their tip and finish here. The first card falls through and sets its
    // tip 12 px higher, at 408, to make room for two lines of controls.
    if (level > 1) {
        caption(cr, tips[level - 1], 320, 420, 20, hex(0xFFF7A0), font::bold, 5);
        return c;
    }
    // The first card is where a new player learns the controls, braking included.
    caption(cr, tips[0], 320, 408, 20, hex(0xFFF7A0), font::bold, 5);
    // The escapes are arrows and a middle dot. Cairo's text calls take UTF-8, so the program must
    // be built with UTF-8 as its execution character set for them to show.
    caption(cr, "\u2190 \u2192 ride  \u00B7  at the screen's edge \u2190 brakes, \u2192 speeds up", 320, 436, 15,
            hex(0xFFFFFF), font::condensed, 4);
    caption(cr, "Ctrl or \u2191 jumps: hold it to jump higher  \u00B7  Esc goes back", 320, 458, 15,
            hex(0xFFFFFF), font::condensed, 4);
    return c;
}

} // namespace art
