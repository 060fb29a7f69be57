// Tests of drawsprite, drawspritepart and clearsprite: clipping, centring, key modes, loss and recovery.
#include <gtest/gtest.h>

#include <random>

#include "display/blit.h"
#include "display/palette.h"
#include "display/pixels.h"
#include "spritehelpers.h"

namespace {

// A picture whose pixel (x, y) tells where it came from: column in the low bits, never 0.
TSprite columns(int32_t w, int32_t h) {
    TSprite s;
    createsprite(s, w, h, true);
    paint(s, [](int32_t x, int32_t) { return x % 250 + 1; });
    return s;
}

// The source column shown in each destination column of row `y` (-1 where the background shows).
std::vector<int> shown(const TSprite& d, int32_t y) {
    std::vector<int> out;
    for (int32_t x = 0; x < d.width; ++x)
        out.push_back(at(d, x, y) == 0 ? -1 : at(d, x, y) - 1);
    return out;
}

// Expected row: source columns first … first+count-1 at destination columns at … at+count-1.
std::vector<int> span(int32_t width, int32_t at, int32_t first, int32_t count) {
    std::vector<int> out(static_cast<size_t>(width), -1);
    for (int32_t i = 0; i < count; ++i)
        out[static_cast<size_t>(at + i)] = (first + i) % 250;
    return out;
}

} // namespace

TEST(Drawsprite, ClipsAgainstEveryEdge) {
    struct Case {
        const char* what;
        int32_t picw, x;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"full width at -10", 640, -10, span(640, 0, 10, 630)},
        {"100 wide at 600", 100, 600, span(640, 600, 0, 40)},
        {"wider than the destination at -100", 900, -100, span(640, 0, 100, 640)},
        {"wholly right", 50, 640, span(640, 0, 0, 0)},
        {"wholly left", 50, -50, span(640, 0, 0, 0)},
        {"one column in on the left", 50, -49, span(640, 0, 49, 1)},
        {"far left, no wrap-around", 50, INT32_MIN, span(640, 0, 0, 0)},
        {"far right", 50, INT32_MAX, span(640, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TSprite d = filledsprite(640, 3, 0);
        TSprite s = columns(c.picw, 3);
        drawsprite(d, c.x, 1, s, false, 0);
        EXPECT_EQ(shown(d, 1), c.want) << c.what;
        EXPECT_EQ(shown(d, 0), span(640, 0, 0, 0)) << c.what;  // row 0 untouched
    }
}

TEST(Drawsprite, ClipsVertically) {
    for (int32_t y : {-3, 8, 10, -5, 11}) {
        TSprite d = filledsprite(4, 10, 0);
        TSprite s;
        createsprite(s, 4, 5, true);
        paint(s, [](int32_t, int32_t yy) { return yy + 1; });
        drawsprite(d, 0, y, s, false, 0);
        for (int32_t row = 0; row < 10; ++row) {
            const int32_t src = row - y;
            const int want = src >= 0 && src < 5 ? src + 1 : 0;
            EXPECT_EQ(at(d, 2, row), want) << "y " << y << " row " << row;
        }
    }
}

TEST(Drawsprite, TwoScrollingCopiesCoverTheFrameOnce) {
    for (int32_t d : {0, 1, 320, 639}) {
        TSprite frame = filledsprite(640, 2, 0);
        TSprite scenery = columns(640, 2);
        TSprite counter = filledsprite(640, 2, 0);
        drawsprite(frame, -d, 0, scenery, false, 0);
        drawsprite(frame, 640 - d, 0, scenery, false, 0);
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(at(frame, x, 0) - 1, (x + d) % 640 % 250) << "d " << d << " x " << x;
    }
}

TEST(Drawsprite, CentringRoundsHalvesDown) {
    TSprite d = filledsprite(30, 30, 0);
    TSprite s = filledsprite(5, 7, 9);
    drawsprite(d, 10, 10, s, true, 0);
    // Left edge 10 - 2 = 8, top 10 - 3 = 7.
    EXPECT_EQ(at(d, 7, 7), 0);
    EXPECT_EQ(at(d, 8, 7), 9);
    EXPECT_EQ(at(d, 8, 6), 0);
    EXPECT_EQ(at(d, 12, 13), 9);
    EXPECT_EQ(at(d, 13, 13), 0);
    EXPECT_EQ(at(d, 12, 14), 0);
}

TEST(Drawsprite, KeyModes) {
    TSprite s;
    createsprite(s, 4, 1, true);
    paint(s, [](int32_t x, int32_t) { return x % 2 ? 0 : 50 + x; });  // 50 0 52 0
    const uint8_t dest[4] = {0, 7, 7, 0};
    const uint8_t want[4][4] = {
        {50, 0, 52, 0},  // 0: everything copied, colour 0 included
        {50, 7, 52, 0},  // 1: colour 0 of the picture is transparent
        {50, 7, 7, 0},   // 2: only where the destination holds 0
        {0, 7, 7, 0},    // 3: no such mode; nothing drawn
    };
    for (uint8_t mode = 0; mode < 4; ++mode) {
        TSprite d;
        createsprite(d, 4, 1, true);
        paint(d, [&](int32_t x, int32_t) { return dest[x]; });
        drawsprite(d, 0, 0, s, false, mode);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(at(d, x, 0), want[mode][x]) << "mode " << int(mode) << " x " << x;
    }
}

// The drawn picture against a plain per-pixel reference, over random sizes, positions and key modes
// at both depths; every byte of the destination is compared, row padding included. Each picture is
// drawn three times, onto identical destinations: pictures drawn again are copied through a table of
// their opaque runs, which must give the same result.
TEST(Drawsprite, MatchesAPlainReference) {
    std::mt19937 rng(20240611);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int round = 0; round < 600; ++round) {
        const int32_t bpp = round % 4 == 3 ? 2 : 1;
        const int32_t dw = pick(1, 90), dh = pick(1, 40);
        const int32_t sw = pick(1, 130), sh = pick(1, 60);  // often larger than the destination
        const bool centred = pick(0, 1) == 1;
        const uint8_t mode = static_cast<uint8_t>(pick(0, 2));
        const int32_t x = pick(-sw - 5, dw + 5), y = pick(-sh - 5, dh + 5);
        const bool noisy = pick(0, 1) == 1;  // scattered transparent pixels, or long runs of each

        TSprite d = spriteofdepth(dw, dh, bpp), s = spriteofdepth(sw, sh, bpp);
        for (int32_t row = 0; row < dh; ++row)
            for (int32_t i = 0; i < d.surface->pitch(); ++i)  // padding gets values too
                d.surface->row(row)[i] = static_cast<uint8_t>(pick(0, 2) == 0 ? 0 : pick(1, 255));
        for (int32_t row = 0; row < sh; ++row) {
            uint8_t* p = s.surface->row(row);
            for (int32_t i = 0; i < s.surface->pitch();) {
                const int32_t len = noisy ? 1 : pick(1, 40) * bpp;
                const bool clear = pick(0, 2) == 0;
                for (int32_t k = 0; k < len && i < s.surface->pitch(); ++k, ++i)
                    p[i] = static_cast<uint8_t>(clear ? 0 : pick(1, 255));
            }
        }
        const std::vector<uint8_t> before = memoryof(d);

        std::vector<uint8_t> want = before;
        const int32_t ox = centred ? x - sw / 2 : x, oy = centred ? y - sh / 2 : y;
        const int32_t pitch = d.surface->pitch();
        for (int32_t sy = 0; sy < sh; ++sy)
            for (int32_t sx = 0; sx < sw; ++sx) {
                const int32_t tx = ox + sx, ty = oy + sy;
                if (tx < 0 || ty < 0 || tx >= dw || ty >= dh)
                    continue;
                const uint8_t* sp = s.surface->row(sy) + sx * bpp;
                uint8_t* dp = want.data() + ty * pitch + tx * bpp;
                const bool skey = std::all_of(sp, sp + bpp, [](uint8_t b) { return b == 0; });
                const bool dkey = std::all_of(dp, dp + bpp, [](uint8_t b) { return b == 0; });
                if (mode == 0 || (mode == 1 && !skey) || (mode == 2 && dkey))
                    std::copy(sp, sp + bpp, dp);
            }

        for (int use = 0; use < 3; ++use) {
            for (int32_t row = 0; row < dh; ++row)  // the same destination each time
                std::copy_n(before.data() + row * pitch, pitch, d.surface->row(row));
            drawsprite(d, x, y, s, centred, mode);
            ASSERT_EQ(memoryof(d), want) << "round " << round << " use " << use << ": " << sw << "x" << sh << " at "
                                         << x << "," << y << " onto " << dw << "x" << dh << " mode " << int(mode)
                                         << " centred " << centred << " bpp " << bpp << " noisy " << noisy;
        }
    }
}

// A picture drawn often is copied through a table of its runs; any change of its pixels must show.
TEST(Drawsprite, RedrawnPictureShowsEveryChange) {
    TSprite s = filledsprite(40, 2, 9);
    TSprite d = filledsprite(40, 2, 1);
    const plat::Rect all{0, 0, 40, 2};
    auto drawn = [&] {
        clearsprite(d, 1);
        drawsprite(d, 0, 0, s, false, 1);
        return std::pair{at(d, 5, 0), at(d, 30, 1)};
    };
    drawn();
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{9, 9}));
    // Changed by a fill, by a blit into it, under a lock, and through a restore after loss.
    s.surface->blt(plat::Rect{0, 0, 10, 1}, 0);
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{1, 9}));
    drawn();
    TSprite patch = filledsprite(40, 2, 4);
    drawspritepart(s, 0, 0, patch, all, false, 0);
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{4, 4}));
    drawn();
    putpixel8(s, 30, 1, 0);
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{4, 1}));
    drawn();
    s.surface->marklost();
    drawsprite(d, 0, 0, s, false, 1);  // restored as colour 0: all transparent
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{1, 1}));
    // A new source key changes which pixels are transparent.
    clearsprite(s, 4);
    drawn();
    drawn();
    s.surface->setcolorkey(plat::ckey_srcblt, {4, 4});
    EXPECT_EQ(drawn(), (std::pair<uint8_t, uint8_t>{1, 1}));
}

TEST(Drawspritepart, CopiesTheRectangleWithoutClipping) {
    TSprite bar = columns(100, 8);
    TSprite d = filledsprite(640, 40, 0);
    drawspritepart(d, 470, 10, bar, plat::Rect{0, 0, 37, 8}, false, 0);
    EXPECT_EQ(shown(d, 10), span(640, 470, 0, 37));
    EXPECT_EQ(shown(d, 17), span(640, 470, 0, 37));
    EXPECT_EQ(shown(d, 18), span(640, 0, 0, 0));

    // Centred on the whole picture's halves, not the rectangle's.
    TSprite c = filledsprite(200, 20, 0);
    drawspritepart(c, 100, 10, bar, plat::Rect{20, 2, 30, 3}, true, 0);
    EXPECT_EQ(shown(c, 6), span(200, 50, 20, 10));

    // A rectangle reaching past either surface draws nothing at all.
    const auto before = memoryof(d);
    drawspritepart(d, 630, 10, bar, plat::Rect{0, 0, 37, 8}, false, 0);
    drawspritepart(d, 0, 0, bar, plat::Rect{90, 0, 101, 8}, false, 0);
    drawspritepart(d, -1, 0, bar, plat::Rect{0, 0, 5, 5}, false, 0);
    drawspritepart(d, 0, 0, bar, plat::Rect{0, 0, 5, 5}, false, 7);
    EXPECT_EQ(memoryof(d), before);
}

TEST(Clearsprite, FillsTheWholeSurface) {
    TSprite s;
    createsprite(s, 640, 480, true);
    clearsprite(s, 0);
    for (int32_t y : {0, 479})
        for (int32_t x : {0, 639})
            EXPECT_EQ(at(s, x, y), 0);
    clearsprite(s, 0x1AB);  // a palette index: the low byte
    EXPECT_EQ(at(s, 639, 479), 0xAB);
    TSprite none;
    clearsprite(none, 3);  // no surface: nothing happens
}

// After a loss both surfaces are restored (refilled by kind) and the copy is made once more.
TEST(Recovery, BlitsRestoreBothSurfacesAndRetry) {
    for (int lost : {0, 1, 2}) {  // 0 destination, 1 source, 2 both
        for (bool part : {false, true}) {
            TSprite d = filledsprite(8, 8, 6), s = filledsprite(4, 4, 9);
            TSprite other = filledsprite(8, 8, 6);
            if (lost != 1)
                d.surface->marklost();
            if (lost != 0)
                s.surface->marklost();
            if (part)
                drawspritepart(d, 2, 2, s, plat::Rect{0, 0, 4, 4}, false, 1);
            else
                drawsprite(d, 2, 2, s, false, 1);
            EXPECT_EQ(d.surface->islost(), plat::Result::ok);
            EXPECT_EQ(s.surface->islost(), plat::Result::ok);
            // Kind 0 comes back as colour 0, so a restored source draws nothing with key mode 1.
            const uint8_t inside = lost == 0 ? 9 : lost == 1 ? 6 : 0;
            const uint8_t outside = lost == 1 ? 6 : 0;
            EXPECT_EQ(at(d, 3, 3), inside) << "lost " << lost << " part " << part;
            EXPECT_EQ(at(d, 0, 0), outside) << "lost " << lost << " part " << part;
        }
    }
}

TEST(Recovery, ClearspriteRestoresWithoutRefillAndFills) {
    TSprite s = filledsprite(5, 5, 4);
    s.kind = 4;
    s.filename = "no such archive.stf";
    s.surface->marklost();
    clearsprite(s, 12);
    EXPECT_EQ(s.surface->islost(), plat::Result::ok);
    EXPECT_EQ(at(s, 4, 4), 12);
    EXPECT_EQ(at(s, 0, 0), 12);
}
