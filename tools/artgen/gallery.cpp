// Contact sheets on a grey checkerboard and screen mock-ups composed the way the game draws them.
#include "gallery.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "canvas.h"

namespace art {
namespace {

// An 8-bit picture placed on a 32-bit canvas; colour 0 is left out when keyed.
void blit(canvas& dst, const indexed& p, int x, int y, bool keyed, int cols = -1) {
    // Cairo may hold pending drawing, so it must be flushed before the pixels are touched directly
    // and told afterwards that they changed.
    cairo_surface_flush(dst.surface());
    unsigned char* data = cairo_image_surface_get_data(dst.surface());
    const int stride = cairo_image_surface_get_stride(dst.surface());
    // A negative cols means the full width; otherwise only the leftmost columns are copied, which
    // is how the bars are shown partly filled. The minimum keeps the read inside the row.
    const int w = cols < 0 ? p.w : std::min(cols, p.w);
    for (int row = 0; row < p.h; ++row) {
        int ty = y + row;
        // Rows and columns off the canvas are skipped, so callers may pass negative or overhanging
        // positions.
        if (ty < 0 || ty >= dst.height())
            continue;
        // The stride counts bytes, not pixels, so the row is found on the byte pointer before the
        // cast.
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(ty) * stride);
        for (int col = 0; col < w; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= dst.width())
                continue;
            // Source rows are p.w apart even when fewer columns are drawn.
            uint8_t v = p.px[static_cast<size_t>(row) * p.w + col];
            if (keyed && v == 0)
                continue;
            // Alpha is set to full, so the colour needs no premultiplying. The palette holds red,
            // green and blue in turn, so index 2 reads bytes 6, 7 and 8.
            out[tx] = 0xFF000000u | uint32_t(p.pal[v * 3]) << 16 | uint32_t(p.pal[v * 3 + 1]) << 8 | p.pal[v * 3 + 2];
        }
    }
    cairo_surface_mark_dirty(dst.surface());
}

void centred(canvas& dst, const indexed& p, int cx, int cy) {
    blit(dst, p, cx - p.w / 2, cy - p.h / 2, true);
}

void checkerboard(canvas& c) {
    cairo_t* cr = c.cr();
    set(cr, hex(0x8A8A8A));
    cairo_paint(cr);
    set(cr, hex(0x6E6E6E));
    // Odd rows start 8 pixels in: y = 0 gives x = 0, 16, 32 and y = 8 gives x = 8, 24, 40.
    for (int y = 0; y < c.height(); y += 8)
        for (int x = (y / 8) % 2 * 8; x < c.width(); x += 16)
            cairo_rectangle(cr, x, y, 8, 8);
    cairo_fill(cr);
}

void save(const canvas& c, const std::string& path) {
    if (cairo_surface_write_to_png(c.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

// Works in two passes, because the canvas height is known only once the cells are placed. An empty
// list still gives a sheet 44 pixels high.
void sheet(const std::string& path, const std::vector<const indexed*>& pics) {
    // Full-screen pictures are shown at half size, everything else at full size, in rows.
    constexpr int width = 1340, pad = 12, label = 20;
    struct cell {
        const indexed* p;
        int x, y, w, h;
        bool half;
    };
    std::vector<cell> cells;
    int x = pad, y = pad, rowh = 0;
    for (const indexed* p : pics) {
        bool half = p->w >= 640;
        int w = half ? p->w / 2 : p->w, h = half ? p->h / 2 : p->h;
        // Small sprites get at least 130 pixels so that their captions have room.
        int cw = std::max(w, 130);
        // Four half-size screens just fit: the fourth starts at 12 + 3 * 332 = 1008, and 1008 +
        // 320 + 12 is 1340, which is not over the limit. A fifth wraps.
        if (x + cw + pad > width) {
            x = pad;
            y += rowh + label + pad;
            rowh = 0;
        }
        cells.push_back({p, x, y, w, h, half});
        x += cw + pad;
        rowh = std::max(rowh, h);
    }
    canvas c(width, y + rowh + label + pad);
    checkerboard(c);
    cairo_t* cr = c.cr();
    for (const cell& k : cells) {
        // blit copies pixels one to one, so the picture goes onto a canvas of its own first and
        // cairo does the scaling.
        canvas pic(k.p->w, k.p->h);
        blit(pic, *k.p, 0, 0, true);
        cairo_save(cr);
        cairo_translate(cr, k.x, k.y);
        if (k.half)
            cairo_scale(cr, 0.5, 0.5);
        cairo_set_source_surface(cr, pic.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Undoes the move and the scale, so the caption is placed in sheet coordinates and keeps
        // its size.
        cairo_restore(cr);
        use_font(cr, font::condensed, 13);
        set(cr, hex(0x101010));
        cairo_move_to(cr, k.x, k.y + k.h + 15);
        std::string text = k.p->name + "  " + std::to_string(k.p->w) + "x" + std::to_string(k.p->h);
        cairo_show_text(cr, text.c_str());
    }
    save(c, path);
}

} // namespace

void write_gallery(const std::string& dir, const std::vector<indexed>& pictures) {
    // The map and both lists point into pictures, which must stay unchanged during the call. With
    // duplicate names the last one wins the lookup.
    std::map<std::string, const indexed*> by;
    std::vector<const indexed*> main, extras;
    for (const indexed& p : pictures) {
        by[p.name] = &p;
        (p.extras ? extras : main).push_back(&p);
    }
    sheet(dir + "/dorvel-sheet.png", main);
    sheet(dir + "/extras-sheet.png", extras);
    auto get = [&](const std::string& n) -> const indexed& {
        auto it = by.find(n);
        if (it == by.end())
            throw std::runtime_error("no picture " + n);
        return *it->second;
    };

    // The rider choice with the middle rider under the pointer.
    canvas choice(640, 480);
    blit(choice, get("chback.pcx"), 0, 0, false);
    centred(choice, get("yorv1.pcx"), 100, 220);
    centred(choice, get("zalik3.pcx"), 300, 220);
    centred(choice, get("wezz2.pcx"), 520, 220);
    centred(choice, get("quit1.pcx"), 320, 420);
    const indexed& cursor = get("cursor1.pcx");
    // Puts column 4 and the middle row of the cursor picture on the point (300, 200).
    blit(choice, cursor, 300 - 4, 200 - cursor.h / 2, true);
    save(choice, dir + "/choice-mockup.png");

    // The quit confirmation with the pointer on the cancel button.
    canvas quit(640, 480);
    blit(quit, get("quitback.pcx"), 0, 0, false);
    centred(quit, get("rlyquit.pcx"), 320, 50);
    centred(quit, get("god1.pcx"), 320, 420);
    centred(quit, get("sorry2.pcx"), 320, 240);
    blit(quit, cursor, 340 - 4, 245 - cursor.h / 2, true);
    save(quit, dir + "/quit-mockup.png");

    // A frame of each level: scenery at half speed, the track, obstacles, a rider and the bars.
    const char* sceneries[] = {"wall.pcx", "grate.pcx", "back3.pcx"};
    const char* riders[] = {"yorv6.pcx", "zalik3.pcx", "wezz1.pcx"};
    for (int l = 0; l < 3; ++l) {
        canvas frame(640, 480);
        const int scrollx = 1300 + 517 * l;
        // For the first level scrollx is 1300, so s = 650 % 640 = 10 and t = 1300 % 640 = 20.
        const int s = (scrollx / 2) % 640, t = scrollx % 640;
        // Two copies side by side, 640 apart, close the gap that the shift leaves on the right.
        blit(frame, get(sceneries[l]), -s, 0, false);
        blit(frame, get(sceneries[l]), 640 - s, 0, false);
        blit(frame, get("track.pcx"), -t, 360, true);
        blit(frame, get("track.pcx"), 640 - t, 360, true);
        if (l == 0) {
            centred(frame, get("vrell1.pcx"), 420, 330);
            centred(frame, get("fan2.pcx"), 590, 310);
            centred(frame, get("yorv6.pcx"), 240, 280 - 120);
        } else if (l == 1) {
            centred(frame, get("trash4.pcx"), 520, 250);
            centred(frame, get("papa2.pcx"), 430, 270);
            centred(frame, get("quorbin5.pcx"), 60, 350);
            centred(frame, get(riders[l]), 250, 280);
        } else {
            centred(frame, get("quorbin1.pcx"), 500, 290);
            centred(frame, get("trash6.pcx"), 80, 350);
            centred(frame, get(riders[l]), 240, 280);
        }
        // The comparison counts as 0 or 1, so only the second level loses 36 columns from the
        // bar's right end.
        blit(frame, get("damage.pcx"), 10, 10, false, get("damage.pcx").w - 36 * (l == 1));
        // Shows 40, 90 and 140 columns for the three levels.
        blit(frame, get("progress.pcx"), 470, 10, false, 40 + 50 * l);
        save(frame, dir + "/level" + std::to_string(l + 1) + "-mockup.png");
    }
}

} // namespace art
