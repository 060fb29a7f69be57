// Tests of the surface layer: pitch, key modes at both depths, refused rectangles, loss, flips, palettes.
#include "platform/video/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using plat::Rect;
using plat::Result;
using plat::Surface;

namespace {

// Writes the pixels of each row but not the padding behind them, and goes through row() directly,
// so no lock is taken and no Result has to be checked.
void fill(Surface& s, uint8_t v) {
    for (int32_t y = 0; y < s.height(); ++y)
        std::memset(s.row(y), v, static_cast<size_t>(s.rowbytes()));
}

// The whole memory of a surface, padding included.
std::vector<uint8_t> snapshot(const Surface& s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height(); ++y)
        out.insert(out.end(), s.row(y), s.row(y) + s.pitch());
    return out;
}

uint16_t px16(const Surface& s, int32_t x, int32_t y) {
    // The two bytes are copied instead of read through a uint16_t pointer, which avoids alignment
    // and aliasing trouble. x counts pixels, hence the doubling.
    uint16_t v;
    std::memcpy(&v, s.row(y) + 2 * x, 2);
    return v;
}

void set16(Surface& s, int32_t x, int32_t y, uint16_t v) { std::memcpy(s.row(y) + 2 * x, &v, 2); }

} // namespace

TEST(Surface, PitchIsWiderThanTheRow) {
    for (int32_t w : {1, 63, 64, 65, 640}) {
        for (int32_t bpp : {1, 2}) {
            Surface s(w, 3, bpp, true);
            // Strictly greater, so even a row that fills 64 bytes exactly gets padding: with a
            // pitch in multiples of 64, width 64 at one byte per pixel needs at least 128.
            EXPECT_GT(s.pitch(), w * bpp) << w << "x" << bpp;
            EXPECT_EQ(s.pitch() % 64, 0);
            EXPECT_EQ(s.width(), w);
            EXPECT_EQ(s.rowbytes(), w * bpp);
        }
    }
    EXPECT_EQ(Surface(5, 5, 1, false).caps(), 0x40u);
    EXPECT_EQ(Surface(5, 5, 1, true).caps(), 0x840u);
}

TEST(Surface, LockHandsOutRowsAndPitch) {
    Surface s(10, 4, 1, true);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(s.lock(bits, pitch), Result::ok);
    EXPECT_EQ(bits, s.row(0));
    EXPECT_EQ(pitch, s.pitch());
    // Rows are reached by stepping the pitch, not the width, from the pointer that lock returns.
    EXPECT_EQ(bits + 3 * pitch, s.row(3));
    // Locks do not nest: a second lock is refused until unlock, and one unlock releases the
    // surface, so the next one reports notlocked.
    EXPECT_EQ(s.lock(bits, pitch), Result::alreadylocked);
    EXPECT_EQ(s.unlock(), Result::ok);
    EXPECT_EQ(s.unlock(), Result::notlocked);
}

// Source key: transparent pixels keep the destination; destination key: only key pixels are covered.
// Rows of 40 pixels take the vector path and its overlapping last step; rows of 5 the scalar one.
TEST(Surface, KeyModesAtEightBits) {
    for (int32_t w : {5, 40}) {
        Surface src(w, 2, 1, true), dst(w, 2, 1, true);
        // The two patterns meet in all four ways within the first four pixels: at x 0 both are 0,
        // at 1 neither, at 2 only the destination, at 3 only the source. Source values other than
        // 0 run from 101 to 138, so none wraps to 0 in a byte.
        for (int32_t x = 0; x < w; ++x) {
            src.row(0)[x] = src.row(1)[x] = static_cast<uint8_t>(x % 3 == 0 ? 0 : 100 + x);
            dst.row(0)[x] = dst.row(1)[x] = static_cast<uint8_t>(x % 2 == 0 ? 0 : 7);
        }
        Surface copy(w, 2, 1, true), srckey(w, 2, 1, true), destkey(w, 2, 1, true);
        // Each target starts as a copy of dst, so dst itself stays unchanged as the reference for
        // the expected pixels. No key is set on any of these surfaces; 0 is expected to act as the
        // key in both modes.
        for (Surface* d : {&copy, &srckey, &destkey})
            ASSERT_EQ(d->bltfast(0, 0, dst, Rect{0, 0, w, 2}, 0), Result::ok);
        ASSERT_EQ(copy.bltfast(0, 0, src, Rect{0, 0, w, 2}, plat::bltfast_nocolorkey | plat::bltfast_wait), Result::ok);
        ASSERT_EQ(srckey.bltfast(0, 0, src, Rect{0, 0, w, 2}, plat::bltfast_srccolorkey | plat::bltfast_wait), Result::ok);
        ASSERT_EQ(destkey.bltfast(0, 0, src, Rect{0, 0, w, 2}, plat::bltfast_destcolorkey | plat::bltfast_wait), Result::ok);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t s = src.row(y)[x], d = dst.row(y)[x];
                EXPECT_EQ(copy.row(y)[x], s);
                EXPECT_EQ(srckey.row(y)[x], s == 0 ? d : s) << "w " << w << " x " << x;
                EXPECT_EQ(destkey.row(y)[x], d == 0 ? s : d) << "w " << w << " x " << x;
            }
        }
    }
}

// The key values come from the surfaces' own keys: the source's for mode 1, the destination's for mode 2.
TEST(Surface, KeysAreTheSurfacesOwnAtSixteenBits) {
    for (int32_t w : {3, 21}) {
        Surface src(w, 1, 2, true), dst(w, 1, 2, true);
        ASSERT_EQ(src.setcolorkey(plat::ckey_srcblt, {0x1234, 0x1234}), Result::ok);
        ASSERT_EQ(dst.setcolorkey(plat::ckey_destblt, {0xBEEF, 0xBEEF}), Result::ok);
        // Width 3 covers neither key (x 0), both keys (x 1) and the destination key alone (x 2).
        // The source key over a destination pixel that is not the key first comes at x 3, so only
        // the wider row has it.
        for (int32_t x = 0; x < w; ++x) {
            set16(src, x, 0, x % 2 ? 0x1234 : static_cast<uint16_t>(0x0100 + x));
            set16(dst, x, 0, x % 3 ? 0xBEEF : 0x0034);  // 0x0034 shares a byte with the key
        }
        Surface a(w, 1, 2, true), b(w, 1, 2, true);
        a.bltfast(0, 0, dst, Rect{0, 0, w, 1}, 0);
        b.bltfast(0, 0, dst, Rect{0, 0, w, 1}, 0);
        // Copying the pixels of dst does not stand in for its key: the destination mode reads the
        // key of the surface being written, so b needs its own. For a, the key comes from src.
        b.setcolorkey(plat::ckey_destblt, {0xBEEF, 0xBEEF});
        ASSERT_EQ(a.bltfast(0, 0, src, Rect{0, 0, w, 1}, plat::bltfast_srccolorkey), Result::ok);
        ASSERT_EQ(b.bltfast(0, 0, src, Rect{0, 0, w, 1}, plat::bltfast_destcolorkey), Result::ok);
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t s = px16(src, x, 0), d = px16(dst, x, 0);
            EXPECT_EQ(px16(a, x, 0), s == 0x1234 ? d : s) << x;
            EXPECT_EQ(px16(b, x, 0), d == 0xBEEF ? s : d) << x;
        }
    }
}

TEST(Surface, RefusedRectanglesDrawNothing) {
    Surface src(20, 10, 1, true), dst(30, 15, 1, true);
    fill(src, 9);
    fill(dst, 1);
    // Taken with the padding, so a stray write behind a row would show up as well.
    const auto before = snapshot(dst);
    struct Case {
        int32_t x, y;
        Rect r;
    };
    // Right and bottom are exclusive, so {0, 0, 20, 10} is the whole source. At x 26 a width of 5
    // ends at 31, past the destination's 30; at y 11 a height of 5 ends at 16, past 15. In the
    // last case even right minus left, 2^32 - 1, overflows a signed 32-bit value.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 5}},      // empty
        {0, 0, {5, 5, 4, 6}},      // inverted
        {0, 0, {-1, 0, 5, 5}},     // left of the source
        {0, 0, {0, 0, 21, 5}},     // past the source's right edge
        {0, 0, {0, 0, 5, 11}},     // past the source's bottom
        {-1, 0, {0, 0, 5, 5}},     // left of the destination
        {0, -1, {0, 0, 5, 5}},     // above it
        {26, 0, {0, 0, 5, 5}},     // one column past its right edge
        {0, 11, {0, 0, 5, 5}},     // one row past its bottom
        {INT32_MAX - 2, 0, {0, 0, 5, 5}},  // position whose sum overflows 32 bits
        {0, 0, {INT32_MIN, 0, INT32_MAX, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dst.bltfast(c.x, c.y, src, c.r, plat::bltfast_srccolorkey), Result::invalidrect)
            << c.x << "," << c.y << " " << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
    // The last rectangle starts inside the surface and runs one column over. It is refused whole,
    // not clipped to the part that fits.
    for (const Rect& r : {Rect{0, 0, 0, 5}, Rect{-1, 0, 5, 5}, Rect{0, -1, 5, 5}, Rect{0, 0, 31, 5}, Rect{0, 0, 5, 16},
                          Rect{25, 14, 31, 15}}) {
        EXPECT_EQ(dst.blt(r, 3), Result::invalidrect) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    EXPECT_EQ(snapshot(dst), before);
    // The exact fit is taken.
    EXPECT_EQ(dst.bltfast(10, 5, src, Rect{0, 0, 20, 10}, 0), Result::ok);
    // The far corner of the copy: 10 + 19 across and 5 + 9 down.
    EXPECT_EQ(dst.row(14)[29], 9);
}

TEST(Surface, DepthsMustMatchAndKeyModesCannotCombine) {
    Surface a(4, 4, 1, true), b(4, 4, 2, true);
    EXPECT_EQ(a.bltfast(0, 0, b, Rect{0, 0, 2, 2}, 0), Result::invalidparams);
    // Source and destination are the same surface here, so the depths agree and only the pair of
    // key flags can be the reason for the refusal.
    EXPECT_EQ(a.bltfast(0, 0, a, Rect{0, 0, 2, 2}, plat::bltfast_srccolorkey | plat::bltfast_destcolorkey),
              Result::invalidparams);
    EXPECT_EQ(a.setcolorkey(0, {}), Result::invalidparams);
}

TEST(Surface, OverlappingCopyWithinOneSurface) {
    Surface s(8, 1, 1, true);
    for (int32_t x = 0; x < 8; ++x)
        s.row(0)[x] = static_cast<uint8_t>(x + 1);
    // Copying one pixel at a time from the left would read pixels already overwritten and give 1 2
    // 1 2 1 2 1 2. The source must be taken as it was before the call. The pixels start at 1, so
    // none matches the key 0 and drops out.
    ASSERT_EQ(s.bltfast(2, 0, s, Rect{0, 0, 6, 1}, plat::bltfast_srccolorkey), Result::ok);
    const uint8_t want[8] = {1, 2, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(s.row(0), want, 8), 0);
}

TEST(Surface, FillCoversTheRectangleOnly) {
    Surface s(6, 4, 1, true), w(6, 4, 2, true);
    fill(s, 0);
    fill(w, 0);
    ASSERT_EQ(s.blt(Rect{1, 1, 3, 3}, 0x1FF), Result::ok);  // the low byte at 8 bits
    ASSERT_EQ(w.blt(Rect{0, 3, 6, 4}, 0xABCD), Result::ok);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // The rectangle {1, 1, 3, 3} covers columns and rows 1 and 2 only, since its right and
            // bottom edges are exclusive.
            EXPECT_EQ(s.row(y)[x], (x >= 1 && x < 3 && y >= 1 && y < 3) ? 0xFF : 0);
            EXPECT_EQ(px16(w, x, y), y == 3 ? 0xABCD : 0);
        }
}

TEST(Surface, LostSurfaceRefusesEverythingUntilRestored) {
    Surface a(8, 8, 1, true), b(8, 8, 1, true);
    fill(a, 5);
    fill(b, 6);
    b.marklost();
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(b.islost(), Result::surfacelost);
    EXPECT_EQ(b.lock(bits, pitch), Result::surfacelost);
    EXPECT_EQ(b.blt(Rect{0, 0, 8, 8}, 1), Result::surfacelost);
    EXPECT_EQ(a.bltfast(0, 0, b, Rect{0, 0, 8, 8}, 0), Result::surfacelost);  // lost source
    EXPECT_EQ(b.bltfast(0, 0, a, Rect{0, 0, 8, 8}, 0), Result::surfacelost);  // lost destination
    // The refused copy from the lost source must leave the live destination untouched.
    EXPECT_EQ(a.row(0)[0], 5);

    ASSERT_EQ(b.restore(), Result::ok);
    EXPECT_EQ(b.islost(), Result::ok);
    // Undefined contents: certainly not the old pixels and not a clean black.
    int sixes = 0, zeros = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            sixes += b.row(y)[x] == 6;
            zeros += b.row(y)[x] == 0;
        }
    // A few sixes may turn up by chance in undefined contents, so up to 7 of the 64 pixels are
    // accepted.
    EXPECT_LT(sixes, 8);
    EXPECT_EQ(zeros, 0);
    // This gives ok and not alreadylocked: no lock is left over from the attempt made while the
    // surface was lost.
    EXPECT_EQ(b.lock(bits, pitch), Result::ok);
    b.unlock();
    // Restoring a live surface keeps its pixels.
    fill(a, 5);
    a.restore();
    EXPECT_EQ(a.row(7)[7], 5);
}

TEST(Surface, FlipExchangesFrontAndBack) {
    Surface front(4, 2, 1, true), back(4, 2, 1, true), odd(5, 2, 1, true);
    fill(front, 1);
    fill(back, 2);
    ASSERT_EQ(front.flip(back), Result::ok);
    // The contents change places while the two objects stay where they are, so front is still the
    // surface to show and back the one to draw on.
    EXPECT_EQ(front.row(1)[3], 2);
    EXPECT_EQ(back.row(1)[3], 1);
    EXPECT_EQ(front.flip(odd), Result::invalidparams);
    back.marklost();
    EXPECT_EQ(front.flip(back), Result::surfacelost);
    // Still the 2 from the first flip: neither the size mismatch nor the lost back surface changed
    // the front.
    EXPECT_EQ(front.row(0)[0], 2);
}

TEST(Surface, AbsurdSizesGiveAnEmptySurface) {
    Surface s(1 << 20, 1 << 20, 1, true);
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 0);
    Surface n(-4, 3, 1, true);
    EXPECT_EQ(n.width(), 0);
    Surface src(4, 4, 1, true);
    // With width and height 0 there is no rectangle that fits, so drawing on such a surface is
    // refused through the ordinary range check result.
    EXPECT_EQ(s.bltfast(0, 0, src, Rect{0, 0, 1, 1}, 0), Result::invalidrect);
    EXPECT_EQ(s.blt(Rect{0, 0, 1, 1}, 0), Result::invalidrect);
}

TEST(Palette, SetEntriesChecksItsRange) {
    plat::Palette p;
    plat::PaletteEntry e[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // The second argument is the first index and the third the count: 254 + 2 reaches exactly 256,
    // the end of the table, while 254 + 3 below goes one past it.
    EXPECT_EQ(p.setentries(0, 254, 2, e), Result::ok);
    EXPECT_EQ(p.entries()[255], (plat::PaletteEntry{4, 5, 6, 0}));
    EXPECT_EQ(p.entries()[253], plat::PaletteEntry{});
    EXPECT_EQ(p.setentries(0, 254, 3, e), Result::invalidparams);
    EXPECT_EQ(p.setentries(0, -1, 1, e), Result::invalidparams);
    EXPECT_EQ(p.setentries(0, 0, 1, nullptr), Result::invalidparams);
}
