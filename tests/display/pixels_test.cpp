// Tests of the pixel and line primitives and of the small integer and rectangle routines.
#include <gtest/gtest.h>

#include <set>

#include "display/pixels.h"
#include "spritehelpers.h"

namespace {

using Points = std::set<std::pair<int32_t, int32_t>>;

// Every pixel of colour `c` on an 8-bit sprite.
Points coloured(const TSprite& s, uint8_t c) {
    // The scan covers the record's width and height, not the surface's pitch, so a stray write
    // into the row padding does not show up in the result.
    Points out;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (at(s, x, y) == c)
                out.insert({x, y});
    return out;
}

// Both ends belong to the block, so range(0, 9, 3, 3) is the ten pixels of row 3 from column 0 to
// 9; an end below its start gives an empty set.
Points range(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {  // inclusive
    Points out;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            out.insert({x, y});
    return out;
}

} // namespace

// selectdepth switches three global pointers together. Depth 8 is tried last, so the pointers have
// to change back from the 16-bit routines, and they are left on the 8-bit ones when the test ends.
TEST(Selectdepth, EightBitsOrSixteenBitRoutinesForEveryOtherDepth) {
    for (int32_t depth : {16, 15, 24, 32}) {
        selectdepth(depth);
        EXPECT_EQ(putpixel, &putpixel16) << depth;
        EXPECT_EQ(getpixel, &getpixel16) << depth;
        EXPECT_EQ(drawline, &drawline16) << depth;
    }
    selectdepth(8);
    EXPECT_EQ(putpixel, &putpixel8);
    EXPECT_EQ(getpixel, &getpixel8);
    EXPECT_EQ(drawline, &drawline8);
}

TEST(Pixels, EightBitPutAndGet) {
    TSprite s = filledsprite(70, 5, 0);
    // (69, 4) is the last pixel of the 70 × 5 sprite, so a bounds check that is one too strict
    // would drop this write.
    putpixel8(s, 69, 4, 0x1C3);  // the low byte
    EXPECT_EQ(at(s, 69, 4), 0xC3);
    EXPECT_EQ(getpixel8(s, 69, 4), 0xC3);
    EXPECT_EQ(getpixel8(s, 0, 0), 0);
}

TEST(Pixels, SixteenBitPutAndGet) {
    TSprite s = spriteofdepth(6, 4, 2);
    clearsprite(s, 0);
    // Column 5 starts at byte 10 of its row, as a pixel takes two bytes; the check of column 4
    // below catches a write that lands too early.
    putpixel16(s, 5, 3, 0xBEEF);
    EXPECT_EQ(at16(s, 5, 3), 0xBEEF);
    EXPECT_EQ(getpixel16(s, 5, 3), 0xBEEF);
    EXPECT_EQ(at16(s, 4, 3), 0);
}

// Points outside the surface: putpixel16 tests its bounds; the others must still stay inside.
TEST(Pixels, PointsOutsideChangeNothing) {
    TSprite s = spriteofdepth(6, 4, 2);
    // Both sprites start with a colour other than 0, so the zeros expected from getpixel below
    // can't simply be what the memory held.
    clearsprite(s, 0x1111);
    TSprite e = filledsprite(6, 4, 0x11);
    const auto before = memoryof(s), ebefore = memoryof(e);
    // The first four points lie just one step outside each edge. With the INT32 extremes, an
    // offset computed before the bounds test would overflow.
    for (auto [x, y] : {std::pair{6, 0}, {0, -1}, {-1, 0}, {0, 4}, {INT32_MAX, 0}, {0, INT32_MIN}}) {
        putpixel16(s, x, y, 0xFFFF);
        putpixel8(e, x, y, 0xFF);
        EXPECT_EQ(getpixel16(s, x, y), 0);
        EXPECT_EQ(getpixel8(e, x, y), 0);
    }
    EXPECT_EQ(memoryof(s), before);
    EXPECT_EQ(memoryof(e), ebefore);
    // The record's size bounds putpixel16 even where the surface would have room.
    s.width = 3;
    putpixel16(s, 4, 0, 0xFFFF);
    EXPECT_EQ(memoryof(s), before);

    // The 8-bit routines on a record wider than its surface: the surface's edge is what counts.
    TSprite t = filledsprite(5, 5, 0);
    t.width = 500;
    const auto tb = memoryof(t);
    // Columns 5 and 100 are both under the record's width of 500, so a test against the record
    // alone would let them through.
    putpixel8(t, 5, 0, 0xFF);
    putpixel8(t, 100, 0, 0xFF);
    EXPECT_EQ(memoryof(t), tb);
}

TEST(Pixels, LockedSurfaceIsNeitherReadNorWritten) {
    TSprite s = filledsprite(4, 4, 9);
    s.surface->marklost();  // a lost surface cannot be locked
    putpixel8(s, 1, 1, 3);
    EXPECT_EQ(getpixel8(s, 1, 1), 0);
    s.surface->restore();
    // The contents are undefined after a restore, so the sprite is filled again before the second
    // half compares against 9.
    clearsprite(s, 9);
    uint8_t* bits;
    int32_t pitch;
    // While the test holds this lock, putpixel8 can't get its own and has to drop the pixel; the 9
    // is still there after the unlock.
    ASSERT_EQ(s.surface->lock(bits, pitch), plat::Result::ok);
    putpixel8(s, 1, 1, 3);
    s.surface->unlock();
    EXPECT_EQ(at(s, 1, 1), 9);
}

TEST(Lines, HorizontalAndVertical) {
    struct Case {
        const char* what;
        bool horizontal;
        int32_t a, b, at;
        Points want;
    };
    // The two ends are put in order, the larger one is left out, and the rest is clipped: -5 to 10
    // gives columns 0 to 9, and 4 to 4 gives nothing. A line lying in row 0 or column 0 is not
    // drawn at all, though a line crossing them does colour its pixel there.
    const Case cases[] = {
        {"hline clipped left", true, -5, 10, 3, range(0, 9, 3, 3)},
        {"hline ends exchanged", true, 10, -5, 3, range(0, 9, 3, 3)},
        {"hline on row 0", true, 2, 8, 0, {}},
        {"hline below the surface", true, 2, 8, 20, {}},
        {"hline past the right edge", true, 15, 99, 5, range(15, 19, 5, 5)},
        {"hline of one point", true, 4, 4, 5, {}},
        {"vline", false, 20, 10, 4, range(4, 4, 10, 19)},
        {"vline in column 0", false, 2, 8, 0, {}},
        {"vline right of the surface", false, 2, 8, 20, {}},
        {"vline clipped both ends", false, -4, 90, 7, range(7, 7, 0, 19)},
    };
    for (const Case& c : cases) {
        TSprite s = filledsprite(20, 20, 0);
        if (c.horizontal)
            hline(s, c.a, c.b, c.at, 5);
        else
            vline(s, c.at, c.a, c.b, 5);
        EXPECT_EQ(coloured(s, 5), c.want) << c.what;
    }
}

TEST(Lines, DrawlineEightBit) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2;
        Points want;
    };
    // Drawing starts at the upper end and leaves out the lower one, whichever is given first. The
    // minor coordinate moves by the truncated fraction: from (5, 2) to (3, 7), x has moved 0.8 at
    // y = 4 and stays 5, then 1.2 at y = 5 and becomes 4. Unlike hline and vline, a slanted line
    // with an end in row 0, in column 0 or at the sprite's size is refused whole, not clipped.
    const Case cases[] = {
        {"shallow, minor coordinate lags", 10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 10}}},
        {"same line drawn upwards", 13, 11, 10, 10, {{10, 10}, {11, 10}, {12, 10}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {"steep, leftwards", 5, 2, 3, 7, {{5, 2}, {5, 3}, {5, 4}, {4, 5}, {4, 6}}},
        {"shallow, leftwards", 9, 1, 3, 3, {{9, 1}, {8, 1}, {7, 1}, {6, 2}, {5, 2}, {4, 2}}},
        {"starts on row 0", 1, 0, 4, 4, {}},
        {"starts in column 0", 0, 1, 4, 4, {}},
        {"ends on row height", 1, 1, 4, 20, {}},
        {"ends in column width", 1, 1, 20, 4, {}},
        {"one point", 5, 5, 5, 5, {}},
        {"vertical goes through vline", 6, 3, 6, 6, {{6, 3}, {6, 4}, {6, 5}}},
        {"horizontal goes through hline", 3, 6, 6, 6, {{3, 6}, {4, 6}, {5, 6}}},
    };
    for (const Case& c : cases) {
        TSprite s = filledsprite(20, 20, 0);
        // Only the low byte of 0x107 reaches an 8-bit surface, hence the search for colour 7.
        drawline8(s, c.x1, c.y1, c.x2, c.y2, 0x107);
        EXPECT_EQ(coloured(s, 7), c.want) << c.what;
    }
}

TEST(Lines, DrawlineSixteenBitWritesTwoBytePixels) {
    TSprite s = spriteofdepth(20, 20, 2);
    clearsprite(s, 0);
    drawline16(s, 10, 10, 13, 11, 0xA55A);
    EXPECT_EQ(at16(s, 10, 10), 0xA55A);
    EXPECT_EQ(at16(s, 11, 10), 0xA55A);
    EXPECT_EQ(at16(s, 12, 10), 0xA55A);
    EXPECT_EQ(at16(s, 13, 11), 0);
    EXPECT_EQ(at16(s, 13, 10), 0);
}

TEST(Lines, RecordLargerThanItsSurfaceStaysInside) {
    TSprite s = filledsprite(8, 8, 0);
    // With the record this large, the coordinates below pass any test against it, so only the
    // surface's real size can stop the writes.
    s.width = s.height = 1000;
    const auto before = memoryof(s);
    drawline8(s, 1, 1, 900, 950, 7);
    hline(s, -5, 999, 900, 7);
    vline(s, 900, 0, 999, 7);
    // Only pixels inside the 8 × 8 surface may change, padding never.
    const auto after = memoryof(s);
    const int32_t pitch = s.surface->pitch();
    // Columns from 8 up to the pitch are padding; if the pitch is exactly 8, this loop has nothing
    // to compare.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 8; x < pitch; ++x)
            ASSERT_EQ(after[y * pitch + x], before[y * pitch + x]);
    // Shows that the slanted line was really drawn up to the surface's edge and not refused whole,
    // which would also leave the padding unchanged.
    EXPECT_EQ(at(s, 1, 1), 7);
}

TEST(Small, MinMaxSwap) {
    EXPECT_EQ(min(-3, 2), -3);
    EXPECT_EQ(min(2, -3), -3);
    EXPECT_EQ(max(-3, 2), 2);
    // A comparison made by subtracting would overflow on this pair.
    EXPECT_EQ(max(INT32_MIN, INT32_MAX), INT32_MAX);
    int32_t a = 4, b = -9;
    swap(a, b);
    EXPECT_EQ(a, -9);
    EXPECT_EQ(b, 4);
}

TEST(Small, OverlapCountsTouchingEdges) {
    struct Case {
        trect a, b;
        bool want;
    };
    // The edges are part of each rectangle: a right edge of 10 meets a left edge of 10, but not
    // one of 11.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true},   // corners touch
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},   // one column apart
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false},   // one row apart
        {{0, 0, 10, 10}, {3, 3, 4, 4}, true},       // inside
        {{3, 3, 4, 4}, {0, 0, 10, 10}, true},       // around
        {{0, 0, 10, 10}, {-20, 2, -1, 4}, false},   // left of it
        {{0, 0, 10, 10}, {10, -5, 12, 0}, true},    // touching at (10, 0)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlap(c.a, c.b), c.want) << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom;
        // The same pair the other way round, as the answer must not depend on the order of the
        // arguments.
        EXPECT_EQ(overlap(c.b, c.a), c.want);
    }
}
