// iconart: the application icon in the sizes desktops ask for, drawn from the game's own rider art —
// Zalik leaping in front of the moon on a rounded night-sky tile — and written as PNG files.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures.h"

namespace {

constexpr int design = 256;  // the size the drawing's coordinates are written for
constexpr int desktopsizes[] = {32, 64, 128, 256};

// Drawn once at `master` pixels (the design scaled up for sizes above it), then scaled down for the
// smaller ones.
art::canvas draw_icon(int master) {
    using namespace art;
    canvas c(master, master);
    cairo_t* cr = c.cr();
    cairo_scale(cr, static_cast<double>(master) / design, static_cast<double>(master) / design);
    // the tile: a night sky with a bright rim, corners rounded like other desktop icons
    rounded_rect(cr, 8, 8, 240, 240, 44);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    vgradient(cr, 8, ink::sky_top, 248, ink::sky_low);
    cairo_fill(cr);
    glow(cr, 178, 78, 120, ink::neon_pink, 0.45);
    ellipse(cr, 178, 78, 34, 34);
    set(cr, hex(0xFFF0C0));
    cairo_fill(cr);
    // the street and its line
    cairo_rectangle(cr, 8, 200, 240, 48);
    vgradient(cr, 200, hex(0x3A2E58), 248, hex(0x120C22));
    cairo_fill(cr);
    cairo_rectangle(cr, 8, 198, 240, 5);
    set(cr, ink::neon_cyan);
    cairo_fill(cr);
    // the rider in mid-jump, the game's own picture scaled to fit the tile
    const canvas rider = draw_rider(rider::zalik, 6);
    const double scale = 190.0 / rider.height();
    cairo_translate(cr, 128 - rider.width() * scale / 2, 20);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, rider.surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    rounded_rect(cr, 8, 8, 240, 240, 44);
    set(cr, ink::outline);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    return c;
}

void write_png(const art::canvas& c, const std::string& path) {
    cairo_surface_flush(c.surface());
    if (cairo_surface_write_to_png(c.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: iconart OUTDIR NAME [SIZE...]   (writes OUTDIR/NAME-SIZE.png; "
                             "sizes 32 64 128 256 by default)\n");
        return 2;
    }
    try {
        std::vector<int> sizes(std::begin(desktopsizes), std::end(desktopsizes));
        if (argc > 3) {
            sizes.clear();
            for (int i = 3; i < argc; ++i) {
                const int size = std::atoi(argv[i]);
                if (size < 16 || size > 1024)
                    throw std::runtime_error(std::string("no icon size: ") + argv[i] + " (16 to 1024)");
                sizes.push_back(size);
            }
        }
        const int master = std::max(design, *std::max_element(sizes.begin(), sizes.end()));
        art::fontbook fonts;
        const art::canvas icon = draw_icon(master);
        for (int size : sizes) {
            art::canvas out(size, size);
            cairo_t* cr = out.cr();
            cairo_scale(cr, static_cast<double>(size) / master, static_cast<double>(size) / master);
            cairo_set_source_surface(cr, icon.surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            write_png(out, std::string(argv[1]) + "/" + argv[2] + "-" + std::to_string(size) + ".png");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "iconart: %s\n", e.what());
        return 1;
    }
    return 0;
}
