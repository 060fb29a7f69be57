// Drawing surfaces, colours, fonts loaded from font files and the shape helpers every picture uses.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace art {

// A colour with channels from 0 to 1.
struct colour {
    double r = 0, g = 0, b = 0;
};

constexpr colour hex(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
colour mix(colour a, colour b, double t);
// f below 1 darkens towards black, above 1 lightens towards white (2 = white).
colour shade(colour c, double f);

// An ARGB drawing surface with its Cairo context; starts fully transparent.
class canvas {
public:
    canvas(int width, int height);
    ~canvas();
    canvas(canvas&& other) noexcept;
    canvas& operator=(canvas&& other) noexcept;
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;

    int width() const { return w_; }
    int height() const { return h_; }
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    // Premultiplied 0xAARRGGBB of one pixel (flushes pending drawing first).
    uint32_t pixel(int x, int y) const;
    // Paints another canvas onto this one with its top-left corner at (x, y).
    void paint(const canvas& other, double x, double y, double alpha = 1.0);

private:
    int w_ = 0, h_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Blurs a canvas in place (three box passes, an approximate Gaussian); wraps around horizontally
// when `wrap` is set so that blurred tiles stay seamless.
void blur(canvas& c, int radius, bool wrap = false);

enum class font {
    display,        // chunky rounded serif for titles and headings
    displayitalic,  // the same, slanted
    gothic,         // geometric heavy sans for the studio logo and labels
    bold,           // plain bold sans for readable lines
    condensed,      // narrow bold sans for plates and buttons
};

// Loads the font files through FreeType once per run and hands them to Cairo. One instance lives
// for the whole run; it releases Cairo's font caches and FreeType when it goes.
class fontbook {
public:
    fontbook();
    ~fontbook();
    fontbook(const fontbook&) = delete;
    fontbook& operator=(const fontbook&) = delete;
    static cairo_font_face_t* face(font f);
};

void use_font(cairo_t* cr, font f, double size);
double text_width(cairo_t* cr, font f, double size, const std::string& text);

void set(cairo_t* cr, colour c, double alpha = 1.0);
// Fills the current path and strokes it with a round-joined outline; the path is consumed.
void fill_outline(cairo_t* cr, colour fill, colour line, double width);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A thick round-capped limb with an outline around it.
void limb(cairo_t* cr, double x1, double y1, double x2, double y2, double width, colour fill, colour line,
          double outline);
// A vertical gradient from `top` at y0 to `bottom` at y1 as the current source.
void vgradient(cairo_t* cr, double y0, colour top, double y1, colour bottom);
// A soft radial glow of colour c around (cx, cy).
void glow(cairo_t* cr, double cx, double cy, double radius, colour c, double alpha);

// Lettering with a gradient fill, a bold outline, an optional 3-D extrusion and an outer glow.
struct lettering {
    font face = font::display;
    double size = 40;
    colour top = hex(0xFFFFFF), bottom = hex(0xFFFFFF);
    colour outline = hex(0x100818);
    double outline_width = 6;
    colour extrude = hex(0x100818);
    double depth = 0;  // extrusion towards the lower right, in pixels
    colour glowcolour = hex(0xFFFFFF);
    double glowalpha = 0;
    double glowradius = 12;
    double slant = 0;  // horizontal shear, positive leans right
};
// Draws `text` centred on cx with its baseline at `baseline`; returns the width drawn.
double draw_lettering(cairo_t* cr, const std::string& text, double cx, double baseline, const lettering& style);

// A small deterministic random generator, so every build draws the same pictures.
class rng {
public:
    explicit rng(uint32_t seed) : s_(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform() { return (next() >> 8) / 16777216.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s_;
};

} // namespace art
