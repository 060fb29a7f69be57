// Tests of sprite records: createsprite's surface and keys, freesprites' index range.
#include <gtest/gtest.h>

#include "display/display.h"
#include "spritehelpers.h"

TEST(Createsprite, MakesAnEmptyKindZeroRecordWithKeysZero) {
    for (bool sysmem : {false, true}) {
        TSprite s;
        // Kind, filename and fileoffset get values unlike a fresh record's, so the checks below
        // can tell a field that createsprite resets (kind goes from 4 to 0) from one it leaves
        // alone.
        s.kind = 4;
        s.filename = "Dorvel.stf";
        s.fileoffset = 77;
        createsprite(s, 33, 17, sysmem);
        ASSERT_TRUE(s.surface);
        EXPECT_EQ(s.surface, s.surface2);
        EXPECT_EQ(s.width, 33);
        EXPECT_EQ(s.height, 17);
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.filename, "Dorvel.stf");  // the source fields are not touched
        EXPECT_EQ(s.fileoffset, 77);
        EXPECT_EQ(s.surface->width(), 33);
        EXPECT_EQ(s.surface->height(), 17);
        EXPECT_EQ(s.surface->bytesperpixel(), 1);
        // The system memory flag only adds 0x800 to the caps: 0x40 becomes 0x840.
        EXPECT_EQ(s.surface->caps(), sysmem ? 0x840u : 0x40u);
        EXPECT_EQ(s.surface->srckey().low, 0u);
        EXPECT_EQ(s.surface->destkey().low, 0u);
    }
}

TEST(Createsprite, ImpossibleSizesLeaveNoSurface) {
    // Zero in either direction, a negative width, and a size of 2^40 pixels, which no longer fits
    // in 32 bits.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 5}, {1 << 20, 1 << 20}}) {
        TSprite s;
        createsprite(s, w, h, true);
        EXPECT_FALSE(s.surface) << w << "x" << h;
        TSprite d = filledsprite(4, 4, 3);
        drawsprite(d, 0, 0, s, false, 0);  // an empty record draws nothing
        EXPECT_EQ(at(d, 0, 0), 3);
    }
}

TEST(Freesprites, LastIndexIsInclusiveAndEmptyRecordsAreLeftAlone) {
    struct Case {
        int32_t lastindex;
        int freed;  // records 0 … freed-1 end up empty
    };
    // The argument is an index and not a count: 3 empties records 0 to 3, four in all, and -1
    // empties none. With seven records there is still one past the highest index, 5, to show an
    // overrun.
    for (const Case c : {Case{-1, 0}, Case{0, 1}, Case{3, 4}, Case{5, 6}}) {
        TSprite pics[7];
        for (auto& p : pics) {
            createsprite(p, 4, 4, true);
            p.kind = 4;
            p.filename = "a.stf";
            p.fileoffset = 12;
            p.filesize = 900;
        }
        // Record 2 lies inside the range for last indexes 3 and 5, so freesprites has to step over
        // a record without a surface and still reach record 3 behind it.
        pics[2] = TSprite{};
        pics[2].width = 9;  // no surface: must stay as it is
        pics[2].filename = "keep";
        freesprites(pics, c.lastindex);
        for (int i = 0; i < 7; ++i) {
            // Tested first because record 2 keeps its fields in every case, even where c.freed
            // counts it.
            if (i == 2) {
                EXPECT_EQ(pics[2].width, 9);
                EXPECT_EQ(pics[2].filename, "keep");
            } else if (i < c.freed) {
                EXPECT_FALSE(pics[i].surface) << "last " << c.lastindex << " record " << i;
                EXPECT_FALSE(pics[i].surface2);
                EXPECT_EQ(pics[i].width, 0);
                EXPECT_EQ(pics[i].height, 0);
                EXPECT_EQ(pics[i].kind, 0);
                EXPECT_EQ(pics[i].filename, "");
                EXPECT_EQ(pics[i].fileoffset, 0);
                EXPECT_EQ(pics[i].filesize, 0);
            } else {
                EXPECT_TRUE(pics[i].surface) << "last " << c.lastindex << " record " << i;
                EXPECT_EQ(pics[i].kind, 4);
            }
        }
    }
}

TEST(Freesprites, ARecordCanBeFilledAgain) {
    TSprite s;
    createsprite(s, 4, 4, true);
    TSprite copy = s;  // a copy shares the surface without owning the record
    // A single record is passed as an array of one, whose last index is 0.
    freesprites(&s, 0);
    EXPECT_FALSE(s.surface);
    createsprite(s, 8, 2, false);
    ASSERT_TRUE(s.surface);
    EXPECT_EQ(s.surface->width(), 8);
    // Freeing the record drops only its own hold on the surface. The copy keeps the 4 pixel wide
    // one alive, and the refill makes a new surface instead of resizing that one.
    EXPECT_EQ(copy.surface->width(), 4);
}
