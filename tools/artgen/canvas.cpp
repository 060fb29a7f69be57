// Drawing surfaces, fonts from font files via FreeType, and the shared shape and lettering helpers.
#include "canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace art {

// Linear interpolation per channel: t = 0 gives a and t = 1 gives b. t is not clamped, so values
// outside 0 to 1 extrapolate.
colour mix(colour a, colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

colour shade(colour c, double f) {
    if (f <= 1)
        return {c.r * f, c.g * f, c.b * f};
    // The part of f above 1 is the share of the way to white, capped at 1: f = 1.15 takes a
    // channel of 0.4 to 0.49.
    return mix(c, hex(0xFFFFFF), std::min(1.0, f - 1));
}

canvas::canvas(int width, int height) : w_(width), h_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    // Creating a context on a failed surface yields a context in an error state, so this one check
    // covers both calls above.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a drawing surface");
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

canvas::~canvas() {
    if (cr_)
        cairo_destroy(cr_);
    if (surface_)
        cairo_surface_destroy(surface_);
}

// The source keeps its size but loses both handles, which its destructor then skips as null.
canvas::canvas(canvas&& other) noexcept
    : w_(other.w_), h_(other.h_), surface_(std::exchange(other.surface_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)) {}

canvas& canvas::operator=(canvas&& other) noexcept {
    // Without this test a self-assignment would destroy the very handles it is about to take over.
    if (this != &other) {
        if (cr_)
            cairo_destroy(cr_);
        if (surface_)
            cairo_surface_destroy(surface_);
        w_ = other.w_;
        h_ = other.h_;
        surface_ = std::exchange(other.surface_, nullptr);
        cr_ = std::exchange(other.cr_, nullptr);
    }
    return *this;
}

// x and y are not checked, so the caller must stay inside the canvas. Rows are stride bytes apart,
// pixels four bytes.
uint32_t canvas::pixel(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    return *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
}

void canvas::paint(const canvas& other, double x, double y, double alpha) {
    cairo_save(cr_);
    cairo_set_source_surface(cr_, other.surface(), x, y);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

namespace {

// One horizontal or vertical box-blur pass over premultiplied channels.
void boxpass(std::vector<uint32_t>& px, int w, int h, int radius, bool horizontal, bool wrap) {
    const int len = horizontal ? w : h, lines = horizontal ? h : w;
    // Results are written back in place, yet the window still has to subtract original values it
    // has already passed, so each line is copied first.
    std::vector<uint32_t> line(static_cast<size_t>(len));
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& {
            return horizontal ? px[static_cast<size_t>(l) * w + i] : px[static_cast<size_t>(i) * w + l];
        };
        for (int i = 0; i < len; ++i)
            line[i] = at(i);
        auto sample = [&](int i) {
            // The remainder of a negative index is negative in C++, hence the second step: with
            // len 10, index -3 becomes 7. Without wrap the edge pixel is repeated instead.
            if (wrap)
                i = ((i % len) + len) % len;
            else
                i = std::clamp(i, 0, len - 1);
            return line[i];
        };
        // One running sum per 8-bit channel, starting with the window centred on pixel 0.
        std::array<int64_t, 4> sum{};
        for (int i = -radius; i <= radius; ++i) {
            uint32_t v = sample(i);
            for (int c = 0; c < 4; ++c)
                sum[c] += (v >> (8 * c)) & 0xFF;
        }
        for (int i = 0; i < len; ++i) {
            uint32_t out = 0;
            // Adding half the span rounds to nearest: with radius 2 the span is 5, and a sum of 13
            // gives 3. An average of bytes stays within 255, so no channel spills into the next.
            for (int c = 0; c < 4; ++c)
                out |= static_cast<uint32_t>((sum[c] + span / 2) / span) << (8 * c);
            at(i) = out;
            // Moves the window on to pixel i + 1 by adding the sample that enters and subtracting
            // the one that leaves, so the cost per pixel does not grow with the radius.
            uint32_t add = sample(i + radius + 1), sub = sample(i - radius);
            for (int c = 0; c < 4; ++c)
                sum[c] += static_cast<int64_t>((add >> (8 * c)) & 0xFF) - ((sub >> (8 * c)) & 0xFF);
        }
    }
}

} // namespace

void blur(canvas& c, int radius, bool wrap) {
    if (radius <= 0)
        return;
    cairo_surface_t* s = c.surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s), w = c.width(), h = c.height();
    // Works on a tightly packed copy, since surface rows may carry padding up to the stride.
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), w,
                    px.begin() + static_cast<ptrdiff_t>(y) * w);
    // Each pass uses half the radius, at least 1. A radius of 12 gives passes of 6, which together
    // reach 18 pixels.
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxpass(px, w, h, r, true, wrap);
        // The vertical pass clamps at the top and bottom even when wrap is set.
        boxpass(px, w, h, r, false, false);
    }
    for (int y = 0; y < h; ++y)
        std::copy_n(px.begin() + static_cast<ptrdiff_t>(y) * w, w,
                    reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
    // Cairo has to be told that the pixels changed behind its back, or it may go on using stale
    // contents.
    cairo_surface_mark_dirty(s);
}

// ---- fonts ----

namespace {

struct fontfile {
    font which;
    const char* path;
    const char* fallback;
};

constexpr const char* dejavu_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Row order matters: faces uses the same indices, and the first row serves as the default in
// fontbook::face.
constexpr std::array<fontfile, 5> fontfiles{{
    {font::display, "/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf", dejavu_bold},
    {font::displayitalic, "/usr/share/fonts/opentype/urw-base35/URWBookman-DemiItalic.otf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"},
    {font::gothic, "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf", dejavu_bold},
    {font::bold, dejavu_bold, dejavu_bold},
    {font::condensed, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", dejavu_bold},
}};

// Shared by all the font code here: filled by the fontbook constructor and emptied by its
// destructor, so face() returns null outside that lifetime.
FT_Library library = nullptr;
std::array<cairo_font_face_t*, fontfiles.size()> faces{};
// Cairo identifies user data by the address of this key; its content is irrelevant.
const cairo_user_data_key_t facekey{};

cairo_font_face_t* load(const fontfile& f) {
    const char* path = std::filesystem::exists(f.path) ? f.path : f.fallback;
    // Compares pointers, not text. The row whose two paths are the same pointer therefore prints
    // no notice.
    if (path != f.path)
        std::fprintf(stderr, "artgen: %s is missing, using %s\n", f.path, f.fallback);
    FT_Face ftface = nullptr;
    if (FT_New_Face(library, path, 0, &ftface) != 0)
        throw std::runtime_error(std::string("cannot load the font ") + path);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftface, 0);
    // Cairo may keep the face in its caches; the FreeType face goes when Cairo lets it go.
    cairo_font_face_set_user_data(face, &facekey, ftface,
                                  [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    return face;
}

} // namespace

fontbook::fontbook() {
    // Must come before the loop, because load() opens its faces through this library handle.
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("cannot start FreeType");
    for (size_t i = 0; i < fontfiles.size(); ++i)
        faces[i] = load(fontfiles[i]);
}

fontbook::~fontbook() {
    for (cairo_font_face_t*& f : faces) {
        cairo_font_face_destroy(f);
        f = nullptr;
    }
    // Order matters: dropping our references and then Cairo's caches lets the callbacks from
    // load() release the FreeType faces while the library still exists. Shutting FreeType down
    // first would leave those callbacks with dead faces.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(library);
    library = nullptr;
}

cairo_font_face_t* fontbook::face(font f) {
    for (size_t i = 0; i < fontfiles.size(); ++i)
        if (fontfiles[i].which == f)
            return faces[i];
    return faces[0];
}

// Changes the font state of the context for good; callers that need the old font wrap it in save
// and restore. With hinting off, outlines and advances are not snapped to whole pixels.
void use_font(cairo_t* cr, font f, double size) {
    cairo_set_font_face(cr, fontbook::face(f));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
}

double text_width(cairo_t* cr, font f, double size, const std::string& text) {
    cairo_save(cr);
    use_font(cr, f, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    // The advance is the distance to the next glyph's origin, so it counts trailing spaces, unlike
    // the inked width.
    return ext.x_advance;
}

// ---- shapes ----

void set(cairo_t* cr, colour c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// The stroke is centred on the path, so half of width lies outside the shape and half covers the
// fill.
void fill_outline(cairo_t* cr, colour fill, colour line, double width) {
    set(cr, fill);
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps opposite corners from overlapping: a 100 × 20 box with r = 15 gets r = 10 and
    // semicircular ends.
    r = std::min({r, w / 2, h / 2});
    // Prevents a stray line from the current point to the first arc. Cairo joins the later arcs
    // with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Scales a unit circle, so rx and ry must not be zero, which would make the matrix singular.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path survives the restore while the scale does not, so a later stroke has an even width.
    cairo_restore(cr);
}

void limb(cairo_t* cr, double x1, double y1, double x2, double y2, double width, colour fill, colour line,
          double outline) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    set(cr, line);
    // The wide stroke goes beneath the narrow one: width 10 and outline 2 give 14, leaving a rim
    // of 2 on each side.
    cairo_set_line_width(cr, width + 2 * outline);
    cairo_stroke_preserve(cr);
    set(cr, fill);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void vgradient(cairo_t* cr, double y0, colour top, double y1, colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The context holds its own reference, so the pattern lives on as the source.
    cairo_pattern_destroy(p);
}

void glow(cairo_t* cr, double cx, double cy, double radius, colour c, double alpha) {
    cairo_save(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.4, c.r, c.g, c.b, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// Paints from back to front: glow, extrusion layers, then the outlined face.
double draw_lettering(cairo_t* cr, const std::string& text, double cx, double baseline, const lettering& s) {
    cairo_save(cr);
    use_font(cr, s.face, s.size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    const double x = cx - ext.x_advance / 2;
    auto path = [&](double dx, double dy) {
        cairo_save(cr);
        cairo_matrix_t shear;
        // Shifts x by slant × (baseline - y), so the baseline stays put: with slant 0.2, a point
        // 40 above it moves 8 to the right.
        cairo_matrix_init(&shear, 1, 0, -s.slant, 1, s.slant * baseline, 0);
        cairo_transform(cr, &shear);
        cairo_new_path(cr);
        cairo_move_to(cr, x + dx, baseline + dy);
        cairo_text_path(cr, text.c_str());
        // Dropping the shear before any stroke keeps the outline evenly thick.
        cairo_restore(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (s.glowalpha > 0) {
        const int steps = 10;
        for (int i = 0; i < steps; ++i) {
            path(0, 0);
            set(cr, s.glowcolour, s.glowalpha / steps * 1.6);
            // Strokes run from widest to narrowest and overlap, so opacity builds up towards the
            // letters. With outline 6 and radius 12 the widths go from 30 down to 8.4.
            cairo_set_line_width(cr, s.outline_width + 2 * s.glowradius * (steps - i) / steps);
            cairo_stroke(cr);
        }
    }
    // The farthest layer comes first so that nearer ones cover it: depth 5 starts at offset (3, 5)
    // and ends at (0.6, 1). A depth below 1 draws none.
    for (int d = static_cast<int>(s.depth); d >= 1; --d) {
        path(d * 0.6, d);
        set(cr, s.outline);
        cairo_set_line_width(cr, s.outline_width);
        cairo_stroke_preserve(cr);
        set(cr, d == 1 ? shade(s.extrude, 1.15) : s.extrude);
        cairo_fill(cr);
    }
    path(0, 0);
    set(cr, s.outline);
    cairo_set_line_width(cr, s.outline_width);
    cairo_stroke_preserve(cr);
    // y_bearing is negative for text rising above the baseline, so the gradient spans from its top
    // to the baseline; descenders take the bottom colour.
    vgradient(cr, baseline + ext.y_bearing, s.top, baseline, s.bottom);
    cairo_fill(cr);
    cairo_restore(cr);
    // This is the advance alone, without outline, glow, extrusion or slant.
    return ext.x_advance;
}

} // namespace art
