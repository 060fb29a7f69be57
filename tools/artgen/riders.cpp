// The riders: a posable cartoon kid (two-bone legs and arms) on a skateboard, a spring scooter or a BMX.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures.h"

namespace art {
namespace {

// Draws one rider in one pose on a fresh canvas. draw_rider puts the origin on the riding line at
// the bottom centre, picks the rider's look and hands over to skateboard, scooter or bmx. Those
// set hip, lean, feet and hands for the pose, and the shoulder, head, knees and elbows are worked
// out from them. Painting then runs from back to front: far arm, far leg, vehicle, torso, near
// leg, head, near arm, so changing the order changes what hides what. The cairo context is the
// shared state, so helpers that move or clip it restore it.
struct pt {
    double x = 0, y = 0;
};
pt operator+(pt a, pt b) { return {a.x + b.x, a.y + b.y}; }
pt operator-(pt a, pt b) { return {a.x - b.x, a.y - b.y}; }
pt operator*(pt a, double k) { return {a.x * k, a.y * k}; }

// Rotates p about centre c by angle a (radians, positive turns clockwise on screen).
pt turn(pt p, pt c, double a) {
    // With y growing downwards, a quarter turn by +pi/2 takes a point 1 to the right of the centre
    // to 1 below it. Negative angles therefore lift whatever lies to the right, which is how the
    // vehicles raise their noses.
    double s = std::sin(a), k = std::cos(a);
    pt d = p - c;
    return {c.x + d.x * k - d.y * s, c.y + d.x * s + d.y * k};
}

// The middle joint of a two-bone limb from a to c; side −1 bends it one way, +1 the other.
pt joint(pt a, pt c, double l1, double l2, double side) {
    double dx = c.x - a.x, dy = c.y - a.y;
    // Clamping the reach keeps a valid triangle and a slight bend in the limb: bones of 36 and 36
    // allow 0.5 to 71.5. The lower bound also prevents a division by zero below. If the target is
    // further away, the first bone keeps its length and the caller's line to the target is
    // stretched instead.
    double d = std::clamp(std::hypot(dx, dy), std::fabs(l1 - l2) + 0.5, l1 + l2 - 0.5);
    double base = std::atan2(dy, dx);
    // Law of cosines for the angle between the first bone and the straight line to the target. Two
    // bones of 36 with a reach of 60 give 3600 / 4320 = 0.83, an angle of about 0.59 radians.
    double cosa = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0, 1.0);
    // For a limb hanging down, base is about +pi/2. Subtracting the angle moves the joint to the
    // right, so knees bend forward with side -1; adding it moves the joint to the left, so elbows
    // trail with side +1.
    double ang = base + side * std::acos(cosa);
    return {a.x + l1 * std::cos(ang), a.y + l1 * std::sin(ang)};
}

constexpr double line = 3.2;  // outline width of the riders
const colour dark = ink::outline;

// How a rider looks and how long its bones are.
struct look {
    // look_of fills this struct by position, so the order of the fields matters: adding or moving
    // one means changing the four lists there as well.
    colour skin, shirt, trim, legs, shoes, hair, hat, hat2;
    // Bone lengths in pixels; `head` is the radius of the head and `bulk` scales the thickness of
    // limbs, the width of the shirt and the size of the hands, but not the bone lengths.
    double thigh, shin, upper, fore, torso, head, bulk;
    rider who;
};

// The returned colours are the near-side ones; the drawing routines darken them for the far arm
// and leg.
look look_of(rider who) {
    switch (who) {
    case rider::yorv:
        return {ink::skin, hex(0xE8303C), hex(0xFFFFFF), hex(0x2E58D6), hex(0xF4F4F4), hex(0x6A3A1E),
                hex(0x20C8F0), hex(0xFFE14A), 36, 36, 25, 24, 44, 28, 1.0, who};
    case rider::zalik:
        return {hex(0xEFAE84), hex(0x1FCF9C), hex(0xFFF15A), hex(0xC8288E), hex(0xFFD23A), hex(0xFF7A1A),
                hex(0xFF4FA8), hex(0xFFFFFF), 35, 35, 25, 24, 43, 27, 0.92, who};
    case rider::wezz:
        return {hex(0xC98057), hex(0xFF7B1C), hex(0x7A2CD8), hex(0x3C4260), hex(0xD0222E), hex(0x2A1A10),
                hex(0x7A2CD8), hex(0xFFE14A), 41, 41, 27, 25, 44, 27, 1.22, who};
    case rider::plovex:
        return {hex(0x7BE84A), hex(0x8A2BE2), hex(0xFFD23A), hex(0x5A1CA8), hex(0xFF4FA8), hex(0x3CA82A),
                hex(0xFF4FA8), hex(0x3FF2FF), 45, 45, 31, 30, 52, 28, 1.0, who};
    }
    // Reached just for a value outside the four enumerators; the call lands in the yorv case, so
    // it does not recurse further.
    return look_of(rider::yorv);
}

// The joints of one pose, in ground coordinates: x right from the picture's centre, y up negative.
struct body {
    // The hip is the root of the pose: the shoulder and head follow from it and the lean, while
    // feet and hands are separate targets that the limbs bend to reach.
    pt hip;
    double lean = 0.2;  // torso lean forward, radians
    // Near means the side towards the viewer, painted last and in full colour. The foot points are
    // ankles, and the underside of the shoe lies 4 pixels lower.
    pt foot_near, foot_far, hand_near, hand_far;
    // A positive angle tips the toes down, since shoes point right and positive turns are
    // clockwise.
    double foot_angle_near = 0, foot_angle_far = 0;
    double head_tilt = 0;
    bool open_mouth = false;
    double swing = 0;  // ponytail and cap-string swing
};

// Goes up from the hip by the torso length, tipped to the right by the lean. A torso of 44 at lean
// 0.2 puts the shoulder about 8.7 right of the hip and 43.1 above it. Hip and lean must be set
// before this is called.
pt shoulder_of(const look& l, const body& b) {
    return b.hip + pt{std::sin(b.lean), -std::cos(b.lean)} * l.torso;
}

// Uses half the lean so the head stays more upright than the back. The centre sits the head radius
// plus 7 from the shoulder, which leaves a short neck, and 3 pixels further forward.
pt head_of(const look& l, const body& b) {
    pt s = shoulder_of(l, b);
    return s + pt{std::sin(b.lean * 0.5) * (l.head + 7) + 3, -std::cos(b.lean * 0.5) * (l.head + 7)};
}

// A bent limb through three points: the outline first, then the fill, so the joint shows no seam.
void limbpath(cairo_t* cr, pt a, pt b, pt c, double width, colour fill) {
    cairo_save(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    set(cr, dark);
    // The outline is a wider stroke of the same path: a limb of 15 is first stroked at 21.4, which
    // leaves 3.2 dark on both sides once the fill is stroked over it.
    cairo_set_line_width(cr, width + 2 * line);
    cairo_stroke_preserve(cr);
    set(cr, fill);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    // a lighter streak along the upper side gives the limb some roundness
    const double o = width * 0.2;
    cairo_move_to(cr, a.x - o, a.y - o);
    cairo_line_to(cr, b.x - o, b.y - o);
    cairo_line_to(cr, c.x - o, c.y - o);
    set(cr, shade(fill, 1.22));
    cairo_set_line_width(cr, width * 0.3);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void circle(cairo_t* cr, pt c, double r, colour fill) {
    // Starts a new subpath so the arc is not joined by a line to whatever point the path ended on.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
    fill_outline(cr, fill, dark, line);
}

void shoe(cairo_t* cr, pt ankle, double angle, const look& l, bool far) {
    cairo_save(cr);
    cairo_translate(cr, ankle.x, ankle.y);
    cairo_rotate(cr, angle);
    const double s = l.who == rider::wezz ? 1.12 : 1.0;
    colour c = far ? shade(l.shoes, 0.68) : l.shoes;
    cairo_move_to(cr, -8 * s, -8 * s);
    cairo_curve_to(cr, 4 * s, -10 * s, 10 * s, -6 * s, 20 * s, -2 * s);
    cairo_curve_to(cr, 24 * s, 0, 23 * s, 4 * s, 20 * s, 4 * s);
    cairo_line_to(cr, -9 * s, 4 * s);
    cairo_close_path(cr);
    fill_outline(cr, c, dark, line);
    // sole and laces
    cairo_move_to(cr, -8 * s, 3 * s);
    cairo_line_to(cr, 20 * s, 3 * s);
    set(cr, far ? shade(l.hat, 0.68) : l.hat);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
    cairo_move_to(cr, 3 * s, -7 * s);
    cairo_line_to(cr, 8 * s, -5 * s);
    set(cr, dark);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Draws the limb first, then the knee detail, then the shoe, so that pad and shoe cover the
// strokes below them. The same foot point serves as the end of the shin and the origin of the
// shoe.
void leg(cairo_t* cr, const look& l, pt hip, pt foot, double angle, bool far) {
    pt knee = joint(hip, foot, l.thigh, l.shin, -1);
    colour c = far ? shade(l.legs, 0.68) : l.legs;
    limbpath(cr, hip, knee, foot, 15 * l.bulk, c);
    if (l.who == rider::wezz) {  // knee pads
        circle(cr, knee, 9, far ? shade(l.hat2, 0.68) : l.hat2);
    } else if (l.who == rider::yorv && !far) {  // a torn knee patch
        cairo_save(cr);
        cairo_translate(cr, knee.x, knee.y);
        rounded_rect(cr, -4, -4, 8, 7, 2);
        set(cr, shade(l.legs, 1.35));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    shoe(cr, foot, angle, l, far);
}

// Finds the elbow from shoulder and hand, then lays cuff and hand over the end of the sleeve.
void arm(cairo_t* cr, const look& l, pt shoulder, pt hand, bool far) {
    pt elbow = joint(shoulder, hand, l.upper, l.fore, 1);
    colour sleeve = far ? shade(l.shirt, 0.68) : l.shirt;
    // This rider's sleeves take the trim colour instead of the shirt colour.
    if (l.who == rider::wezz)
        sleeve = far ? shade(l.trim, 0.68) : l.trim;
    limbpath(cr, shoulder, elbow, hand, 11.5 * l.bulk, sleeve);
    // cuff and hand
    pt dir = hand - elbow;
    double len = std::hypot(dir.x, dir.y);
    // Steps back 7 pixels from the hand along the forearm; with a forearm of 24 the cuff sits 17
    // from the elbow. The cuff itself is a stub one pixel long, so it reads as a band across the
    // sleeve.
    pt cuff = hand - dir * (7 / std::max(len, 1.0));
    limb(cr, cuff.x, cuff.y, cuff.x + dir.x / len, cuff.y + dir.y / len, 11 * l.bulk,
         far ? shade(l.trim, 0.68) : l.trim, dark, line / 2);
    circle(cr, hand, 6.2 * l.bulk, far ? shade(l.skin, 0.75) : l.skin);
}

// Builds the shirt in a frame made of `dir`, hip to shoulder, and `across`, at right angles to it,
// so outline and decoration lean together with the body.
void torso(cairo_t* cr, const look& l, const body& b) {
    pt hip = b.hip, sh = shoulder_of(l, b);
    pt dir = sh - hip;
    double len = std::hypot(dir.x, dir.y);
    // An upright torso has dir pointing up, (0, -len), which makes this (1, 0), to the right and
    // thus towards the front.
    pt across{-dir.y / len, dir.x / len};  // points forward-ish
    // Half widths at hip and shoulder, so the shirt widens upwards: 14 and 17 at bulk 1, about 17
    // and 21 for wezz.
    const double wh = 14 * l.bulk, ws = 17 * l.bulk;
    cairo_save(cr);
    cairo_move_to(cr, hip.x - across.x * wh, hip.y - across.y * wh + 4);
    cairo_line_to(cr, sh.x - across.x * ws, sh.y - across.y * ws);
    cairo_curve_to(cr, sh.x - across.x * ws + dir.x * 0.3, sh.y - 12, sh.x + across.x * ws + dir.x * 0.3,
                   sh.y - 12, sh.x + across.x * ws, sh.y + across.y * ws);
    cairo_line_to(cr, hip.x + across.x * wh, hip.y + across.y * wh + 4);
    cairo_curve_to(cr, hip.x + across.x * wh, hip.y + 12, hip.x - across.x * wh, hip.y + 12,
                   hip.x - across.x * wh, hip.y - across.y * wh + 4);
    cairo_close_path(cr);
    // The outline is copied because it is needed a second time as the clip after being painted.
    // The copy belongs to this function and is destroyed at the end.
    cairo_path_t* shape = cairo_copy_path(cr);
    fill_outline(cr, l.shirt, dark, line);
    // details clipped to the shirt
    cairo_append_path(cr, shape);
    // With the clip in place the stripes can run 30 or 40 pixels to either side, well past the
    // shirt, and still end at its edge. The final cairo_restore lifts the clip again.
    cairo_clip(cr);
    pt mid = hip + dir * 0.55;
    switch (l.who) {
    case rider::yorv:  // hoodie: a white chest stripe and a pocket
        cairo_move_to(cr, mid.x - across.x * 30, mid.y - across.y * 30);
        cairo_line_to(cr, mid.x + across.x * 30, mid.y + across.y * 30);
        set(cr, l.trim);
        cairo_set_line_width(cr, 7);
        cairo_stroke(cr);
        cairo_move_to(cr, mid.x - across.x * 30, mid.y - across.y * 30);
        cairo_line_to(cr, mid.x + across.x * 30, mid.y + across.y * 30);
        set(cr, hex(0xFFE14A));
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
        break;
    case rider::zalik: {  // jacket with a yellow zip and a lightning flash
        // The zip runs 6 to 7 pixels in front of the body's middle line, leaving the space behind
        // it for the flash.
        pt z0 = hip + across * 6, z1 = sh + across * 7;
        cairo_move_to(cr, z0.x, z0.y);
        cairo_line_to(cr, z1.x, z1.y);
        set(cr, l.trim);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        pt c = hip + dir * 0.5 - across * 4;
        cairo_move_to(cr, c.x - 2, c.y - 9);
        cairo_line_to(cr, c.x - 7, c.y + 1);
        cairo_line_to(cr, c.x - 1, c.y + 1);
        cairo_line_to(cr, c.x - 5, c.y + 10);
        cairo_line_to(cr, c.x + 5, c.y - 3);
        cairo_line_to(cr, c.x - 1, c.y - 3);
        cairo_close_path(cr);
        fill_outline(cr, l.trim, dark, 1.5);
        break;
    }
    case rider::wezz: {  // racing jersey with a number plate
        pt c = hip + dir * 0.5;
        cairo_move_to(cr, hip.x + dir.x * 0.22 - across.x * 40, hip.y + dir.y * 0.22 - across.y * 40);
        cairo_line_to(cr, hip.x + dir.x * 0.22 + across.x * 40, hip.y + dir.y * 0.22 + across.y * 40);
        set(cr, l.trim);
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, c.x + across.x * 2, c.y + across.y * 2);
        // The plate follows the body with four fifths of its lean. The digit's offset of (-4.2, 5)
        // compensates for text starting at its lower left, so it sits about the middle.
        cairo_rotate(cr, b.lean * 0.8);
        ellipse(cr, 0, 0, 10, 9);
        fill_outline(cr, hex(0xFFFFFF), dark, 2);
        use_font(cr, font::bold, 13);
        set(cr, dark);
        cairo_move_to(cr, -4.2, 5);
        cairo_show_text(cr, "7");
        cairo_restore(cr);
        break;
    }
    case rider::plovex: {  // space suit with a gold star and a belt
        pt c = hip + dir * 0.6 + across * 3;
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        cairo_move_to(cr, 0, -9);
        // The path starts at the top tip, then takes nine more corners 36 degrees apart. Odd
        // corners lie at radius 4 and even ones at 9, which gives five points.
        for (int i = 1; i < 10; ++i) {
            double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 4 : 9;
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
        }
        cairo_close_path(cr);
        fill_outline(cr, l.trim, dark, 1.6);
        cairo_restore(cr);
        pt belt = hip + dir * 0.12;
        cairo_move_to(cr, belt.x - across.x * 30, belt.y - across.y * 30);
        cairo_line_to(cr, belt.x + across.x * 30, belt.y + across.y * 30);
        set(cr, hex(0x3FF2FF));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        break;
    }
    }
    cairo_path_destroy(shape);
    cairo_restore(cr);
}

// Ponytail behind zalik's helmet, swinging with the ride.
void ponytail(cairo_t* cr, const look& l, pt c, double swing) {
    const double r = l.head;
    cairo_save(cr);
    cairo_translate(cr, c.x - r * 0.75, c.y - r * 0.35);
    // The tail hangs to the left of its root, so a positive swing, being clockwise, lifts it. The
    // jump on the scooter uses 1.0 and sends it flying up.
    cairo_rotate(cr, swing);
    cairo_scale(cr, 0.82, 0.82);
    cairo_move_to(cr, 2, -7);
    cairo_curve_to(cr, -18, -12, -34, 0, -40, 18);
    cairo_curve_to(cr, -30, 10, -20, 12, -12, 14);
    cairo_curve_to(cr, -22, 22, -26, 30, -26, 36);
    cairo_curve_to(cr, -12, 22, -2, 14, 4, 7);
    cairo_close_path(cr);
    fill_outline(cr, l.hair, dark, line);
    circle(cr, {0, 0}, 5, l.hat);
    cairo_restore(cr);
}

// Draws in a frame centred on the head and turned by the head tilt, with sizes as fractions of the
// radius so that the features scale with it. Later parts cover earlier ones: antennae, skull,
// face, then headgear.
void head(cairo_t* cr, const look& l, const body& b) {
    pt c = head_of(l, b);
    const double r = l.head;
    // Drawn before the frame is moved, because it takes the head centre in ground coordinates, and
    // before the skull, which then hides its root.
    if (l.who == rider::zalik)
        ponytail(cr, l, c, b.swing);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, b.head_tilt);
    const bool alien = l.who == rider::plovex;
    if (alien) {  // antennae with glowing tips
        for (int i = 0; i < 2; ++i) {
            // The tips move by ten pixels per unit of swing while the bases stay put. At swing 0.4
            // the right tip goes from 18 to 22, so the antennae bend instead of sliding.
            double bx = i ? 6 : -6, tx = (i ? 18 : -10) + b.swing * 10, ty = -r * 1.45;
            cairo_move_to(cr, bx, -r * 0.9);
            cairo_curve_to(cr, bx, -r * 1.3, tx, -r * 1.4, tx, ty);
            set(cr, dark);
            cairo_set_line_width(cr, 5.5);
            cairo_stroke_preserve(cr);
            set(cr, i ? l.skin : shade(l.skin, 0.75));
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            circle(cr, {tx, ty}, 5.5, i ? l.hat2 : l.hat);
            circle(cr, {tx - 1.5, ty - 1.5}, 1.5, hex(0xFFFFFF));
        }
    }
    // head with a soft light from the upper left
    if (alien)
        ellipse(cr, 0, -2, r * 1.02, r * 1.1);
    else {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    }
    cairo_pattern_t* p = cairo_pattern_create_radial(-r * 0.3, -r * 0.4, r * 0.2, 0, 0, r * 1.2);
    colour hi = shade(l.skin, 1.18), lo = shade(l.skin, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so releasing ours here is fine while it
    // is still the source.
    cairo_pattern_destroy(p);
    set(cr, dark);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // ear
    if (!alien) {
        ellipse(cr, -r * 0.3, r * 0.12, r * 0.2, r * 0.24);
        fill_outline(cr, shade(l.skin, 0.9), dark, 2.2);
    }
    // eyes: two big ovals looking ahead
    const double es = alien ? 1.35 : 1.0;
    for (int i = 0; i < 2; ++i) {
        // The face is seen half from the side, looking right, so both eyes lie right of centre and
        // the leading one is narrower. With a radius of 28 they sit at 8.4 and 20.7.
        double ex = (i ? 0.74 : 0.3) * r, ey = -0.1 * r, rx = (i ? 0.17 : 0.22) * r * es, ry = 0.3 * r * es;
        ellipse(cr, ex, ey, rx, ry);
        fill_outline(cr, alien ? hex(0x14082A) : hex(0xFFFFFF), dark, 2.2);
        if (!alien) {
            // The pupil is shifted a third of the eye's half width forward, which makes the rider
            // look ahead.
            circle(cr, {ex + rx * 0.35, ey + ry * 0.12}, rx * 0.55, hex(0x1C1030));
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, ex + rx * (alien ? -0.15 : 0.2), ey - ry * 0.35, rx * (alien ? 0.35 : 0.25), 0, 2 * M_PI);
        set(cr, hex(0xFFFFFF));
        cairo_fill(cr);
    }
    // brows
    const bool tough = l.who == rider::wezz;
    for (int i = 0; i < 2; ++i) {
        double ex = (i ? 0.74 : 0.3) * r;
        // Since y grows downwards, the brow for wezz drops from -0.54 r to -0.42 r towards the
        // front and looks like a frown, while the others rise from -0.48 r to -0.54 r.
        cairo_move_to(cr, ex - 0.18 * r, -0.48 * r + (tough ? -0.06 * r : 0));
        cairo_line_to(cr, ex + 0.16 * r, -0.5 * r + (tough ? 0.08 * r : -0.04 * r));
        set(cr, alien ? shade(l.skin, 0.5) : l.hair);
        cairo_set_line_width(cr, tough ? 3.6 : 2.6);
        cairo_stroke(cr);
    }
    // nose
    ellipse(cr, r * 0.98, r * 0.14, r * 0.15, r * 0.13);
    fill_outline(cr, shade(l.skin, 0.95), dark, 2.2);
    // cheek blush
    ellipse(cr, r * 0.42, r * 0.38, r * 0.14, r * 0.08);
    set(cr, hex(0xFF6F8E), 1);
    cairo_fill(cr);
    // mouth
    if (b.open_mouth) {
        ellipse(cr, r * 0.62, r * 0.5, r * 0.17, r * 0.14);
        fill_outline(cr, hex(0x6A1020), dark, 2.2);
        ellipse(cr, r * 0.62, r * 0.57, r * 0.09, r * 0.05);
        set(cr, hex(0xFF6F8E));
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, r * 0.38, r * 0.42);
        // The front corner of the mouth ends lower for wezz, at 0.48 r instead of 0.38 r, which
        // flattens the smile.
        cairo_curve_to(cr, r * 0.5, r * 0.62, r * 0.78, r * 0.6, r * 0.88, r * (tough ? 0.48 : 0.38));
        set(cr, dark);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    }
    // headgear
    switch (l.who) {
    case rider::yorv: {  // a cap worn backwards, hair sticking out in front
        // The tuft goes down before the cap so that the cap covers its roots.
        cairo_move_to(cr, r * 0.55, -r * 0.5);
        cairo_line_to(cr, r * 0.9, -r * 0.35);
        cairo_line_to(cr, r * 0.7, -r * 0.62);
        cairo_line_to(cr, r * 1.02, -r * 0.6);
        cairo_line_to(cr, r * 0.72, -r * 0.82);
        cairo_close_path(cr);
        fill_outline(cr, l.hair, dark, 2.2);
        cairo_new_sub_path(cr);
        // Angles between pi and 2 pi run over the top of the head from left to right. The radius
        // of 1.06 r keeps the cap just outside the skull.
        cairo_arc(cr, 0, -r * 0.08, r * 1.06, M_PI * 1.08, M_PI * 1.95);
        cairo_curve_to(cr, r * 0.6, -r * 0.45, -r * 0.5, -r * 0.45, -r * 1.02, -r * 0.3);
        cairo_close_path(cr);
        fill_outline(cr, l.hat, dark, line);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, -r * 0.08, r * 1.06, M_PI * 1.42, M_PI * 1.6);
        set(cr, l.hat2);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        // brim backwards
        cairo_save(cr);
        cairo_translate(cr, -r * 0.95, -r * 0.36);
        // The brim turns against the swing: a swing of 0.3 lowers the angle from 0.25 to 0.16.
        cairo_rotate(cr, 0.25 - b.swing * 0.3);
        rounded_rect(cr, -r * 0.62, -r * 0.12, r * 0.72, r * 0.24, 3);
        fill_outline(cr, shade(l.hat, 0.8), dark, line);
        cairo_restore(cr);
        circle(cr, {r * 0.05, -r * 1.12}, 3, l.hat2);
        break;
    }
    case rider::zalik:  // a pink helmet with a white stripe and a star
    case rider::wezz: { // a purple BMX helmet with a peak
        // The two helmets share the shell, gradient and stripe and differ in size and in what is
        // added afterwards. A head of 27 gets a shell of about 30, enough to cover the skull's
        // outline.
        const double hr = r * (l.who == rider::wezz ? 1.12 : 1.1);
        cairo_new_sub_path(cr);
        cairo_arc(cr, -r * 0.05, 0, hr, M_PI * 1.03, M_PI * 1.97);
        cairo_curve_to(cr, r * 0.7, -r * 0.38, -r * 0.5, -r * 0.32, -r * 1.15, -r * 0.05);
        cairo_close_path(cr);
        cairo_pattern_t* hp = cairo_pattern_create_linear(0, -hr, 0, 0);
        colour h1 = shade(l.hat, 1.3), h2 = shade(l.hat, 0.85);
        cairo_pattern_add_color_stop_rgb(hp, 0, h1.r, h1.g, h1.b);
        cairo_pattern_add_color_stop_rgb(hp, 1, h2.r, h2.g, h2.b);
        cairo_set_source(cr, hp);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(hp);
        set(cr, dark);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, -r * 0.05, 0, hr * 0.82, M_PI * 1.25, M_PI * 1.7);
        set(cr, l.hat2);
        cairo_set_line_width(cr, 4.5);
        cairo_stroke(cr);
        if (l.who == rider::wezz) {
            // a peak over the eyes
            cairo_move_to(cr, r * 0.55, -r * 0.55);
            cairo_curve_to(cr, r * 0.95, -r * 0.62, r * 1.2, -r * 0.5, r * 1.3, -r * 0.36);
            cairo_curve_to(cr, r * 1.0, -r * 0.3, r * 0.8, -r * 0.32, r * 0.5, -r * 0.3);
            cairo_close_path(cr);
            fill_outline(cr, shade(l.hat, 0.85), dark, line);
        } else {
            cairo_save(cr);
            cairo_translate(cr, -r * 0.2, -r * 0.68);
            cairo_move_to(cr, 0, -6);
            // Same star construction as on the space suit, with radii 6 and 2.6.
            for (int i = 1; i < 10; ++i) {
                double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? 2.6 : 6;
                cairo_line_to(cr, rr * std::cos(a), rr * std::sin(a));
            }
            cairo_close_path(cr);
            fill_outline(cr, hex(0xFFF15A), dark, 1.4);
            cairo_restore(cr);
            // fringe under the helmet
            cairo_move_to(cr, r * 0.55, -r * 0.42);
            cairo_curve_to(cr, r * 0.75, -r * 0.15, r * 0.9, -r * 0.3, r * 0.95, -r * 0.48);
            cairo_close_path(cr);
            fill_outline(cr, l.hair, dark, 2);
        }
        break;
    }
    // Nothing to add here, because the antennae had to go in before the skull.
    case rider::plovex:
        break;
    }
    cairo_restore(cr);
}

// Horizontal speed streaks trailing behind a rider, starting `left` pixels from the picture's centre.
void speedlines(cairo_t* cr, double left, double y0, int count, double len) {
    // Streaks get shorter and are staggered: from left = -75 with length 26 they start at -69, -58
    // and -63 and measure 26, 21 and 16. Callers pass minus half the picture width as `left`, so
    // the streaks begin just inside the edge.
    for (int i = 0; i < count; ++i) {
        double y = y0 + i * 17, x = left + 6 + (i % 2) * 8 + i * 3;
        limb(cr, x, y, x + len - i * 5, y, 4.5, hex(0xE8F8FF), dark, 1.6);
    }
}

// A burst of sparks where metal scrapes the ground.
void sparks(cairo_t* cr, pt at, int seed) {
    rng r(static_cast<uint32_t>(seed));
    for (int i = 0; i < 7; ++i) {
        // The angles lie around and past pi, where the cosine is negative, so the sparks fly
        // backwards. Subtracting the absolute sine sends them upwards and keeps them from dipping
        // under the scrape point. Angle and length are drawn in this order, so swapping them
        // changes the picture.
        double a = M_PI + r.range(-0.2, 1.1), len = r.range(10, 22);
        limb(cr, at.x, at.y, at.x + std::cos(a) * len, at.y - std::fabs(std::sin(a)) * len, 2.2,
             i % 2 ? hex(0xFFE14A) : hex(0xFF9A2A), dark, 1.2);
    }
    circle(cr, at, 4, hex(0xFFF8C0));
}

// A little cloud of dust, opaque so it survives the colour key.
void dust(cairo_t* cr, pt at, double size) {
    // Offset and radius of the puffs in units of `size`. At size 9 the main puff has a radius of
    // 6.75, and its light spot 3.6, shifted 2 pixels up and left like the light on the limbs.
    const double puffs[][3] = {{0, 0, 1}, {-0.9, -0.3, 0.8}, {0.7, -0.45, 0.75}, {-0.2, -0.8, 0.7}, {-1.6, 0.05, 0.6}};
    for (const auto& p : puffs) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, at.x + p[0] * size, at.y + p[1] * size, p[2] * size * 0.75, 0, 2 * M_PI);
    }
    fill_outline(cr, hex(0xC9B8E0), dark, 2.4);
    for (const auto& p : puffs) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, at.x + p[0] * size - 2, at.y + p[1] * size - 2, p[2] * size * 0.4, 0, 2 * M_PI);
    }
    set(cr, hex(0xEDE4F8));
    cairo_fill(cr);
}

// `spin` is the angle in radians at which the glint on the tyre starts. Callers derive it from the
// pose, so the wheels appear to turn between pictures.
void wheel(cairo_t* cr, pt c, double r, colour hub, colour tyre, double spin) {
    circle(cr, c, r, tyre);
    circle(cr, c, r * 0.55, hub);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x - r * 0.15, c.y - r * 0.15, r * 0.18, 0, 2 * M_PI);
    set(cr, shade(hub, 1.5));
    cairo_fill(cr);
    cairo_move_to(cr, c.x + std::cos(spin) * r * 0.75, c.y + std::sin(spin) * r * 0.75);
    cairo_arc(cr, c.x, c.y, r * 0.75, spin, spin + 0.9);
    set(cr, shade(tyre, 1.6));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
}

// ---- skateboard: yorv and the hidden rider ----

void skateboard(cairo_t* cr, const look& l, int pose) {
    const bool alien = l.who == rider::plovex;
    double tilt = 0;
    // The board tips about a point on the riding line under its tail, so the tail stays down while
    // the nose rises.
    pt pivot{-52, 0};
    if (pose == 5)
        tilt = -0.2;
    else if (pose == 6)
        tilt = -0.13;
    // Moves a point from the level board to the tilted one. In the braking pose the front foot
    // goes from (22, -24) to about (16, -38), which keeps it on the raised deck.
    auto B = [&](pt p) { return turn(p, pivot, tilt); };
    const double wr = 8.5, deck = -23;
    const pt back_foot{-30, deck - 1}, front_foot{22, deck - 1};
    // Hip heights are given as fractions of the full leg length, so one set of poses fits both
    // riders: 0.86 means 61.9 pixels above the deck level for yorv's 72 and 77.4 for plovex's 90.
    // A smaller fraction is a deeper crouch, down to 0.62 in the jump.
    const double legs = l.thigh + l.shin;

    body b;
    // Hand offsets are written for an arm of 49 pixels and scaled to the rider: plovex's 61
    // stretches (20, 40) to about (25, 50). The shoulder is taken at the moment of the call, so
    // the hip and lean of the pose must be assigned first.
    auto hands = [&](pt near_off, pt far_off) {
        pt s = shoulder_of(l, b);
        double k = (l.upper + l.fore) / 49;
        b.hand_near = s + near_off * k;
        b.hand_far = s + far_off * k;
    };
    // Both feet start on the board and turn with it; the pushing poses then override them.
    b.foot_far = B(back_foot);
    b.foot_near = B(front_foot);
    b.foot_angle_far = b.foot_angle_near = tilt;
    switch (pose) {
    case 1:
        b.hip = {-6, deck - 0.86 * legs};
        b.lean = 0.22;
        hands({20, 40}, {-26, 36});
        break;
    case 2:
        b.hip = {-6, deck - 0.8 * legs};
        b.lean = 0.3;
        b.swing = 0.3;
        hands({26, 36}, {-30, 30});
        break;
    case 3:
        // The far foot moves to the front to carry the weight while the near one pushes. The near
        // foot is given in ground coordinates, and at y -4 its sole touches the riding line.
        b.foot_far = B(front_foot);
        b.foot_near = {-20, -4};
        b.hip = {0, deck - 0.84 * legs};
        b.lean = 0.36;
        hands({-22, 38}, {30, 30});
        break;
    case 4:
        b.foot_far = B(front_foot);
        // End of the push: the foot has left the ground behind the board, with the toes pointing
        // down.
        b.foot_near = {-58, -26};
        b.foot_angle_near = 0.55;
        b.hip = {0, deck - 0.9 * legs};
        b.lean = 0.45;
        b.swing = 0.4;
        hands({34, 24}, {-26, 40});
        break;
    case 5:
        b.hip = {-16, deck - 0.82 * legs};
        b.lean = -0.12;
        b.head_tilt = -0.1;
        b.open_mouth = true;
        hands({42, -4}, {-30, 24});
        break;
    // Takes pose 6 and also any number outside the listed ones, though those get a level board
    // because the tilt is chosen separately.
    default:
        b.hip = {-4, deck - 0.62 * legs};
        b.lean = 0.3;
        b.open_mouth = true;
        b.swing = -0.5;
        hands({38, 8}, {-36, -14});
        break;
    }
    // Taken after the switch, once hip and lean are final, and used for both arms.
    pt sh = shoulder_of(l, b);

    if (pose == 2 || pose == 3 || pose == 4)
        speedlines(cr, -75, -150 + (alien ? -30 : 0), 3, 26);
    // far arm and leg behind everything
    arm(cr, l, sh + pt{-4, 2}, b.hand_far, true);
    leg(cr, l, b.hip + pt{-3, 0}, b.foot_far, b.foot_angle_far, true);
    // the board
    cairo_save(cr);
    // Shift, rotate and shift back is the same motion as B, so the board can be drawn with level
    // coordinates and still meet the feet that went through B.
    cairo_translate(cr, pivot.x, pivot.y);
    cairo_rotate(cr, tilt);
    cairo_translate(cr, -pivot.x, -pivot.y);
    const colour wheelc = alien ? hex(0xFF4FA8) : l.hat;
    for (double wx : {-36.0, 36.0}) {
        rounded_rect(cr, wx - 7, deck + 3, 14, 6, 2);
        fill_outline(cr, hex(0xB8C0D8), dark, 2);
    }
    cairo_move_to(cr, -58, deck - 8);
    cairo_curve_to(cr, -56, deck + 1, -50, deck + 3, -40, deck + 3);
    cairo_line_to(cr, 40, deck + 3);
    cairo_curve_to(cr, 50, deck + 3, 56, deck + 1, 58, deck - 8);
    cairo_curve_to(cr, 54, deck - 6, 50, deck - 3, 40, deck - 3);
    cairo_line_to(cr, -40, deck - 3);
    cairo_curve_to(cr, -50, deck - 3, -54, deck - 6, -58, deck - 8);
    cairo_close_path(cr);
    fill_outline(cr, alien ? hex(0x3FF2FF) : hex(0xFFB01E), dark, line);
    // flame stripe along the deck side
    cairo_move_to(cr, -34, deck + 1);
    cairo_curve_to(cr, -20, deck - 2, -10, deck + 2, 0, deck);
    cairo_curve_to(cr, 10, deck - 2, 20, deck + 2, 34, deck + 1);
    set(cr, alien ? hex(0x8A2BE2) : hex(0xE8303C));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // A wheel centre at -8.5 - 1.6 = -10.1 leaves room for the radius and half an outline above
    // the riding line. Adding wx gives the two wheels different glints.
    for (double wx : {-36.0, 36.0})
        wheel(cr, {wx, -wr - line / 2}, wr, hex(0xF4F4F4), wheelc, pose * 1.3 + wx);
    cairo_restore(cr);
    // The board's rotation has been undone by now, so sparks and dust are placed in ground
    // coordinates.
    if (pose == 5)
        sparks(cr, {-48, -4}, 5);
    if (pose == 4)
        dust(cr, {-54, -8}, 9);
    torso(cr, l, b);
    leg(cr, l, b.hip + pt{3, 0}, b.foot_near, b.foot_angle_near, false);
    head(cr, l, b);
    arm(cr, l, sh + pt{3, 2}, b.hand_near, false);
}

// ---- spring scooter: zalik ----

void scooter(cairo_t* cr, const look& l, int pose) {
    // The scooter tilts in the jump alone; in the other poses B returns points unchanged, apart
    // from rounding.
    double tilt = pose == 6 ? -0.16 : 0;
    const pt pivot{-44, 0};
    auto B = [&](pt p) { return turn(p, pivot, tilt); };
    const double wr = 9.5, deck = -22;
    const pt rear{-38, -wr - line / 2}, front{40, -wr - line / 2};
    // The hands are tied to this point rather than posed, so a change of lean or hip moves the
    // shoulders and the elbows bend to make up for it.
    const pt grip{30, -116};
    const pt back_foot{-27, deck - 1}, front_foot{3, deck - 1};
    const double legs = l.thigh + l.shin;
    body b;
    b.hand_near = B(grip);
    b.hand_far = B(grip + pt{-3, 1});
    b.foot_far = B(back_foot);
    b.foot_near = B(front_foot);
    b.foot_angle_far = b.foot_angle_near = tilt;
    switch (pose) {
    case 1:
        b.hip = {-10, deck - 0.88 * legs};
        b.lean = 0.16;
        b.swing = 0.1;
        break;
    case 2:
        b.hip = {-10, deck - 0.83 * legs};
        b.lean = 0.2;
        b.swing = -0.25;
        break;
    case 3:
        b.foot_far = B(front_foot);
        b.foot_near = {-26, -4};
        b.hip = {-6, deck - 0.86 * legs};
        b.lean = 0.3;
        b.swing = 0.2;
        break;
    case 4:
        b.foot_far = B(front_foot);
        b.foot_near = {-49, -26};
        b.foot_angle_near = 0.55;
        b.hip = {-6, deck - 0.9 * legs};
        b.lean = 0.36;
        b.swing = 0.55;
        break;
    case 5:
        // Braking puts the near foot back onto the rear fender: the ankle at (-39, -28) sits above
        // the rear wheel at x -38, with the toes raised. The far foot takes over the front of the
        // deck.
        b.foot_near = {-39, deck - 6};
        b.foot_angle_near = -0.35;
        b.foot_far = B(front_foot);
        b.hip = {-12, deck - 0.84 * legs};
        b.lean = -0.02;
        b.head_tilt = -0.12;
        b.swing = -0.4;
        break;
    default:
        b.hip = {-10, deck - 0.66 * legs};
        b.lean = 0.2;
        b.open_mouth = true;
        b.swing = 1.0;
        break;
    }
    pt sh = shoulder_of(l, b);
    if (pose == 2 || pose == 3 || pose == 4)
        speedlines(cr, -65, -150, 3, 22);
    arm(cr, l, sh + pt{-4, 2}, b.hand_far, true);
    leg(cr, l, b.hip + pt{-3, 0}, b.foot_far, b.foot_angle_far, true);

    cairo_save(cr);
    cairo_translate(cr, pivot.x, pivot.y);
    cairo_rotate(cr, tilt);
    cairo_translate(cr, -pivot.x, -pivot.y);
    // stem: a chrome tube with a spring coil above the front wheel
    const pt stem_low = front + pt{-2, -10}, stem_top = grip + pt{-2, 6};
    limb(cr, stem_low.x, stem_low.y, stem_top.x, stem_top.y, 6, hex(0xD8E0F0), dark, line / 1.2);
    // The coil stretches in the jump: six rings span 34 pixels normally, 6.8 apart, and 46 in the
    // air, 9.2 apart.
    const double coil0 = -24, coil1 = pose == 6 ? -70 : -58;
    for (int i = 0; i < 6; ++i) {
        double y = coil0 + (coil1 - coil0) * i / 5.0;
        // Follows the slope of the stem by interpolating between front wheel and grip. At y -24
        // that is about an eighth of the way, giving x 36.8.
        double x = front.x - 2 + (grip.x - front.x) * (y - front.y) / (grip.y - front.y);
        ellipse(cr, x, y, 8, 3);
        set(cr, dark);
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        set(cr, hex(0x3FF2FF));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    // handlebar grips (side view: the bar end and its grip)
    limb(cr, grip.x - 14, grip.y + 2, grip.x + 6, grip.y - 1, 5, hex(0xD8E0F0), dark, line / 1.2);
    // deck, fender and wheels
    rounded_rect(cr, -48, deck - 2, 84, 9, 4);
    fill_outline(cr, l.hat, dark, line);
    cairo_move_to(cr, -44, deck + 4);
    cairo_line_to(cr, 28, deck + 4);
    set(cr, l.hat2);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, rear.x - 12, rear.y - 4);
    cairo_curve_to(cr, rear.x - 12, rear.y - 16, rear.x + 8, rear.y - 16, rear.x + 10, rear.y - 9);
    set(cr, dark);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xD8E0F0));
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // Wheels go on after the fender so they cover its lower part. The extra 2 radians keep the
    // front glint from matching the rear one.
    wheel(cr, rear, wr, hex(0xF4F4F4), hex(0x9BEF3A), pose * 1.1);
    wheel(cr, front, wr, hex(0xF4F4F4), hex(0x9BEF3A), pose * 1.1 + 2);
    cairo_restore(cr);
    if (pose == 5)
        sparks(cr, B(rear) + pt{4, 8}, 9);
    if (pose == 4)
        dust(cr, {-44, -10}, 8);

    torso(cr, l, b);
    leg(cr, l, b.hip + pt{3, 0}, b.foot_near, b.foot_angle_near, false);
    head(cr, l, b);
    arm(cr, l, sh + pt{3, 2}, b.hand_near, false);
}

// ---- BMX: wezz ----

void bmx(cairo_t* cr, const look& l, int pose) {
    double tilt = pose == 6 ? -0.2 : 0;
    const double wr = 27;
    const pt rear{-46, -wr - line / 2}, front{46, -wr - line / 2};
    // The bike turns about the rear axle, not a point on the ground, so the back wheel keeps its
    // place in the jump. At tilt -0.2 the front axle, 92 pixels ahead, rises by about 18.
    const pt pivot = rear;
    auto B = [&](pt p) { return turn(p, pivot, tilt); };
    // Frame points of the level bike. The frame is drawn from them inside the rotated block, while
    // hands and feet pass through B, so moving a point here shifts both together.
    const pt bb{-4, -33}, seat{-25, -68}, headtop{30, -70}, headlow{34, -52}, bar{22, -94};
    // Angle of the near crank in radians, 0 pointing forward and growing clockwise. Poses 2 and 4
    // are a quarter turn on from 1 and 3.
    double crank = 0.35;
    body b;
    switch (pose) {
    case 1:
        crank = 0.35;
        b.hip = {-13, -96};
        b.lean = 0.72;
        break;
    case 2:
        crank = 0.35 + M_PI / 2;
        b.hip = {-13, -94};
        b.lean = 0.74;
        break;
    case 3:
        crank = 1.0;
        b.hip = {-10, -104};
        b.lean = 0.8;
        break;
    case 4:
        crank = 1.0 + M_PI / 2;
        b.hip = {-10, -102};
        b.lean = 0.85;
        break;
    case 5:
        crank = 0.0;
        b.hip = {-22, -90};
        b.lean = 0.42;
        b.head_tilt = -0.12;
        break;
    default:
        crank = -0.2;
        b.hip = {-12, -93};
        b.lean = 0.62;
        b.open_mouth = true;
        break;
    }
    const double cl = 17;
    // The far pedal is the mirror image of the near one through the crank axle. At 0.35 the near
    // pedal is at about (12, -27) and the far one at (-20, -39).
    pt pedal_near = bb + pt{std::cos(crank), std::sin(crank)} * cl;
    pt pedal_far = bb - pt{std::cos(crank), std::sin(crank)} * cl;
    // The ankle is set 4 behind and 5 above the pedal, so the pedal comes under the front half of
    // the shoe, whose sole is about 4.5 below the ankle at this rider's size.
    b.foot_near = B(pedal_near + pt{-4, -5});
    b.foot_far = B(pedal_far + pt{-4, -5});
    b.foot_angle_near = b.foot_angle_far = tilt;
    b.hand_near = B(bar + pt{2, 0});
    b.hand_far = B(bar + pt{-2, 1});
    pt sh = shoulder_of(l, b);

    if (pose == 2 || pose == 3 || pose == 4)
        speedlines(cr, -80, -172, 3, 20);
    // Drawn before the bike, so the rear wheel covers part of the cloud.
    if (pose == 5)
        dust(cr, {-52, -14}, 10);
    arm(cr, l, sh + pt{-4, 2}, b.hand_far, true);
    leg(cr, l, b.hip + pt{-3, 0}, b.foot_far, b.foot_angle_far, true);

    cairo_save(cr);
    cairo_translate(cr, pivot.x, pivot.y);
    cairo_rotate(cr, tilt);
    cairo_translate(cr, -pivot.x, -pivot.y);
    // wheels: fat tyres, chrome rims, spokes
    for (pt w : {rear, front}) {
        // The rings come from stacked discs: radii 27, 21 and 18 leave 6 pixels of tyre and 3 of
        // rim around the dark middle.
        circle(cr, w, wr, hex(0x2A2438));
        circle(cr, w, wr - 6, hex(0xC8D0E8));
        circle(cr, w, wr - 9, hex(0x2A2438));
        // Eight lines through the centre make sixteen spokes, and the pose turns them by 0.2
        // radians per step.
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 8 + pose * 0.2;
            cairo_move_to(cr, w.x + std::cos(a) * (wr - 9), w.y + std::sin(a) * (wr - 9));
            cairo_line_to(cr, w.x - std::cos(a) * (wr - 9), w.y - std::sin(a) * (wr - 9));
        }
        set(cr, hex(0xA8B0C8));
        cairo_set_line_width(cr, 1.3);
        cairo_stroke(cr);
        circle(cr, w, 4.5, hex(0xFFE14A));
    }
    // frame tubes
    const colour frame = hex(0x1E8CFF);
    auto tube = [&](pt a, pt c, double w) { limb(cr, a.x, a.y, c.x, c.y, w, frame, dark, line / 1.3); };
    tube(rear, bb, 6);
    tube(rear, seat + pt{3, 4}, 5);
    tube(bb, seat, 7);
    tube(bb, headlow, 8);
    tube(seat + pt{2, 3}, headtop, 7);
    limb(cr, headlow.x, headlow.y, front.x, front.y, 6, hex(0xD8E0F0), dark, line / 1.3);
    limb(cr, headtop.x, headtop.y, headlow.x, headlow.y, 9, frame, dark, line / 1.3);
    // stem and tall bars
    limb(cr, headtop.x, headtop.y, bar.x, bar.y, 5, hex(0xD8E0F0), dark, line / 1.3);
    limb(cr, bar.x - 6, bar.y + 2, bar.x + 8, bar.y - 2, 6, hex(0xD8E0F0), dark, line / 1.3);
    // seat
    cairo_save(cr);
    cairo_translate(cr, seat.x, seat.y - 3);
    cairo_rotate(cr, -0.1);
    rounded_rect(cr, -12, -4, 22, 8, 4);
    fill_outline(cr, hex(0x2A2438), dark, line / 1.3);
    cairo_restore(cr);
    // chainring, chain and cranks
    circle(cr, bb, 9, hex(0xC8D0E8));
    // The two runs of chain close in from 9 pixels off the chainring's centre to 4 at the rear
    // axle, suggesting a smaller sprocket there.
    cairo_move_to(cr, bb.x, bb.y - 9);
    cairo_line_to(cr, rear.x, rear.y - 4);
    cairo_move_to(cr, bb.x, bb.y + 9);
    cairo_line_to(cr, rear.x, rear.y + 4);
    set(cr, dark);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The far crank is darker, like the far limbs. Both are painted with the bike, before the near
    // leg, whose shoe then covers the near pedal.
    limb(cr, bb.x, bb.y, pedal_far.x, pedal_far.y, 4, hex(0x9098B0), dark, 1.5);
    limb(cr, bb.x, bb.y, pedal_near.x, pedal_near.y, 4, hex(0xE0E6F4), dark, 1.5);
    // a lightning decal on the down tube
    pt m = bb + (headlow - bb) * 0.5;
    cairo_move_to(cr, m.x - 8, m.y + 3);
    cairo_line_to(cr, m.x, m.y - 2);
    cairo_line_to(cr, m.x - 1, m.y + 2);
    cairo_line_to(cr, m.x + 8, m.y - 4);
    set(cr, hex(0xFFE14A));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);

    // The rotation has ended here; the body parts already carry the tilt through the points that
    // went through B.
    torso(cr, l, b);
    leg(cr, l, b.hip + pt{3, 0}, b.foot_near, b.foot_angle_near, false);
    head(cr, l, b);
    arm(cr, l, sh + pt{3, 2}, b.hand_near, false);
    if (pose == 5)  // a skid mark behind the locked back wheel
        limb(cr, pivot.x - 26, -2, pivot.x + 2, -2, 3, hex(0x2A2438), dark, 0.5);
}

} // namespace

// `pose` is passed on unchecked, and numbers outside 1 to 6 end in the default branch of the
// vehicle routine. The canvas belongs to the caller.
canvas draw_rider(rider who, int pose) {
    int w = who == rider::yorv ? yorv_w : who == rider::zalik ? zalik_w : who == rider::wezz ? wezz_w : plovex_w;
    int h = who == rider::plovex ? plovex_h : rider_h;
    canvas c(w, h);
    cairo_t* cr = c.cr();
    // Puts (0, 0) at the middle of the bottom edge, (75, 200) for yorv, so the vehicle routines
    // draw upwards with negative y whatever the picture size.
    cairo_translate(cr, w / 2.0, h);
    const look l = look_of(who);
    switch (who) {
    case rider::yorv:
    case rider::plovex:
        skateboard(cr, l, pose);
        break;
    case rider::zalik:
        scooter(cr, l, pose);
        break;
    case rider::wezz:
        bmx(cr, l, pose);
        break;
    }
    return c;
}

} // namespace art
