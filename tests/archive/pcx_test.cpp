// The picture loaders: decoding rules, what loadpcx and loadpcxinto change, corrupt members.
#include <memory>

#include "archive/stuff.h"
#include "display/unpackpcx.h"
#include "display/display.h"
#include "display/palette.h"
#include "support.h"

namespace archivetest {
namespace {

// A palette that no member uses, with a flags byte the loader must overwrite.
constexpr plat::PaletteEntry marked{11, 22, 33, 44};

class Pictures : public ScratchDir {
protected:
    // The base set-up runs first, then the global palette is filled with one recognisable entry,
    // so each test can tell whether a load wrote to it.
    void SetUp() override {
        ScratchDir::SetUp();
        palette.fill(marked);
    }

    // Writes the members as test.stf and opens that file. Loops that call this once per case keep
    // the archive in the loop body, so the old one is gone before its file is replaced.
    std::unique_ptr<tStuff> openmembers(const std::vector<writers::member>& members) {
        writebytes("test.stf", writers::stuff(members));
        auto archive = tStuff::create("test.stf");
        EXPECT_NE(archive, nullptr);
        return archive;
    }

    // The comparison includes the flags byte: a load that stored flags 0 over the marked 44 would
    // show here even if the colours happened to agree.
    static bool paletteuntouched() {
        for (const plat::PaletteEntry& e : palette)
            if (!(e == marked))
                return false;
        return true;
    }
};

// The record's pixels, row by row, as far as the record's size goes.
std::vector<uint8_t> pixelsof(const TSprite& sprite) {
    // Goes row by row because the width comes from the record and the row address from the
    // surface. The surface must exist, so the tests assert it before calling this.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < sprite.height; ++y)
        out.insert(out.end(), sprite.surface->row(y), sprite.surface->row(y) + sprite.width);
    return out;
}

// Unlike pixelsof, this follows the surface's own size, so pixels outside the record's size would
// be filled as well.
void fill(TSprite& sprite, uint8_t colour) {
    for (int32_t y = 0; y < sprite.surface->height(); ++y)
        std::fill_n(sprite.surface->row(y), sprite.surface->width(), colour);
}

// Each case is a tiny picture whose packed bytes and decoded pixels can be checked by hand.
// Together they fix the border between pixel and count: 192 still stands for itself, while 193 is
// already a count of one.
TEST_F(Pictures, RunLengthRules) {
    struct Case {
        const char* what;
        int16_t width, height;
        std::vector<uint8_t> packed;
        bool marker;
        std::vector<uint8_t> expected;
    };
    // The expected row is 64 wide: 63 sevens from the longest possible run, then one pixel that
    // the data does not reach and that stays 0.
    std::vector<uint8_t> sixtythree(63, 7);
    sixtythree.push_back(0);
    // In "runs cross rows", 195 gives three 9s and 196 four 5s. With rows of four, the first 5
    // ends row 0, the other three start row 1, and the last pixel stays 0. In the marker case, 200
    // finds the marker byte 12 as its value and asks for eight of them, of which the picture has
    // room for two.
    const std::vector<Case> cases = {
        {"193 is a run of one", 3, 1, {193, 7}, false, {7, 0, 0}},
        {"255 is a run of 63", 64, 1, {255, 7}, false, sixtythree},
        {"192 is a pixel", 2, 1, {192}, false, {192, 0}},
        {"191 is a pixel", 2, 1, {191}, false, {191, 0}},
        {"runs cross rows", 4, 2, {195, 9, 196, 5}, false, {9, 9, 9, 5, 5, 5, 5, 0}},
        {"output cut at width x height", 2, 2, {197, 4, 3, 3}, true, {4, 4, 4, 4}},
        {"a final count byte ends the data", 3, 1, {1, 200}, false, {1, 0, 0}},
        {"the marker byte is packed data", 3, 1, {1, 200}, true, {1, 12, 12}},
        {"empty data leaves colour 0", 2, 2, {}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Picture bounds are inclusive, so a width of 3 is stored as 0 to 2.
        auto archive = openmembers({{"p.pcx", rawpcx(0, 0, c.width - 1, c.height - 1, c.packed, c.marker)}});
        TSprite sprite;
        archive->loadpcx(sprite, "p.pcx", true);
        ASSERT_TRUE(sprite.surface) << c.what;
        EXPECT_EQ(pixelsof(sprite), c.expected) << c.what;
    }
}

// The decoding rules written out as plainly as possible, to hold the fast decoder against: into a
// copy of `out`, at most n bytes, untouched bytes keep what they held.
std::vector<uint8_t> plaindecode(const std::vector<uint8_t>& packed, std::vector<uint8_t> out, size_t n) {
    // `in` counts packed bytes and `o` decoded ones. The loop ends when either side runs out, so
    // surplus data is ignored and missing data leaves the rest of `out` as it was passed in.
    size_t in = 0, o = 0;
    while (o < n && in < packed.size()) {
        const uint8_t b = packed[in++];
        if (b <= 192) {
            out[o++] = b;
        } else if (in < packed.size()) {
            // The byte after a count is taken as it is, even above 192. Treating it as another
            // count would put the rest of the stream out of step.
            const uint8_t v = packed[in++];
            for (int k = 0; k < b - 192 && o < n; ++k)
                out[o++] = v;
        }
    }
    return out;
}

// A fixed sequence of pseudo-random bytes (the same on every run and every machine).
class bytesource {
public:
    // The seed is the whole state, so a case that fails can be repeated from its seed alone.
    explicit bytesource(uint32_t seed) : state_(seed) {}
    // The state wraps modulo 2^32. The low bits of such a generator repeat after short periods, so
    // the lowest eight are dropped before the remainder is taken. From seed 1 the state becomes
    // 1015568748, shifted 3967065, and next(100) returns 65. `below` must not be 0.
    uint32_t next(uint32_t below) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % below;
    }

private:
    uint32_t state_;
};

// Literals from the whole literal range with many bare 192s, and runs of every length whose value is
// any byte, 192 and the count values included.
std::vector<uint8_t> mixedstream(uint32_t seed, size_t size, int literalpercent) {
    // The size is a minimum: a run adds two bytes, so the stream can end one byte over it. With
    // literalpercent 100 each step adds a single byte, and the length is exact.
    bytesource r(seed);
    std::vector<uint8_t> packed;
    while (packed.size() < size) {
        if (static_cast<int>(r.next(100)) < literalpercent) {
            // Two of four picks go straight to 192 and 191, the values next to the count range.
            // The others draw from 0 to 192.
            const int pick = static_cast<int>(r.next(4));
            packed.push_back(pick == 0 ? 192 : pick == 1 ? 191 : static_cast<uint8_t>(r.next(193)));
        } else {
            // 193 plus 0 to 62 covers the counts 193 to 255, which are runs of 1 to 63. About a
            // third of the values are forced to 192, which a decoder could mistake for a literal
            // or a count.
            packed.push_back(static_cast<uint8_t>(193 + r.next(63)));
            packed.push_back(r.next(3) == 0 ? 192 : static_cast<uint8_t>(r.next(256)));
        }
    }
    return packed;
}

// Where two byte strings first differ, or -1 when they are equal (short failure messages for long data).
int64_t firstdifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // The form of mismatch with both ends stops at the shorter string, so different lengths are no
    // overrun. If one string is the start of the other, the result is the shorter length.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? -1 : ia - a.begin();
}

// How many pixels the data decodes to, with no limit.
size_t decodedsize(const std::vector<uint8_t>& packed) {
    // Follows the same rules as plaindecode but only counts. A count byte at the very end adds
    // nothing, and stepping past its absent value ends the loop.
    size_t n = 0;
    for (size_t in = 0; in < packed.size();) {
        const uint8_t b = packed[in++];
        if (b <= 192)
            ++n;
        else if (in++ < packed.size())
            n += b - 192u;
    }
    return n;
}

// Long packed streams go through the vectorised decoder: it must give exactly what the plain rules
// give, never write past n, and leave what the data does not reach alone.
TEST(UnpackLong, MatchesThePlainRulesOnLongStreams) {
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        size_t n;  // `whole`: exactly what the data decodes to
    };
    // Marks cases whose length is worked out from the data later. No real case comes near this
    // value.
    constexpr size_t whole = SIZE_MAX;
    std::vector<Case> cases;
    // With 100 percent literals, 700 packed bytes are exactly 700 pixels, so the length can be
    // written down directly.
    cases.push_back({"bare 192s among literals", mixedstream(1, 700, 100), 700});
    cases.push_back({"only bare 192s", std::vector<uint8_t>(400, 192), 400});
    cases.push_back({"mostly literals", mixedstream(2, 3000, 85), whole});
    cases.push_back({"mostly runs", mixedstream(3, 3000, 15), whole});
    cases.push_back({"even mix", mixedstream(4, 5000, 50), whole});
    // The run values alternate between 192, the highest literal, and 193, the lowest count. A
    // decoder that sorts bytes by value without regard to position would take the 193s for new
    // runs.
    std::vector<uint8_t> longest;
    for (int i = 0; i < 150; ++i)
        longest.insert(longest.end(), {255, static_cast<uint8_t>(i % 2 == 0 ? 192 : 193)});
    cases.push_back({"runs of 63 back to back", longest, 150 * 63});
    // The run lengths go through 1 to 63 and start again, so the literal 192 turns up after a run
    // of each length.
    cases.push_back({"192 right after runs", [] {
                         std::vector<uint8_t> p;
                         for (int i = 0; i < 120; ++i)
                             p.insert(p.end(), {static_cast<uint8_t>(193 + i % 63), 7, 192});
                         return p;
                     }(), whole});
    cases.push_back({"cut in the middle of the data", mixedstream(5, 2000, 50), 1234});
    // Some 400 bytes hold at most about 200 runs of 63, roughly 12,600 pixels. The output
    // therefore still has room when the data ends, and the remainder must keep its pattern.
    cases.push_back({"data ends long before n", mixedstream(6, 400, 50), 20000});
    // The added 250 asks for 58 pixels but has no value byte. About 600 bytes before it cannot
    // fill 20000 pixels, so the decoder is sure to reach it and has to stop without reading
    // further.
    cases.push_back({"ends on a lone count byte", [] {
                         auto p = mixedstream(7, 600, 60);
                         p.push_back(250);
                         return p;
                     }(), 20000});
    for (Case& c : cases) {
        ASSERT_GE(c.packed.size(), 160u) << c.what;  // long enough for the fast path
        if (c.n == whole)
            c.n = decodedsize(c.packed);
        // A buffer with guard bytes beyond n, filled beforehand with a pattern that shows any stray write.
        std::vector<uint8_t> before(c.n + 256);
        // Neighbouring bytes of the pattern differ, and a value returns only after 256 positions.
        // A constant filling could equal a decoded colour and hide a stray write.
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = static_cast<uint8_t>(0xA5 ^ i);
        std::vector<uint8_t> out = before;
        unpackpcx(c.packed.data(), c.packed.size(), out.data(), static_cast<int32_t>(c.n));
        // The comparison spans the guard bytes too. Both sides start from `before`, so anything
        // unpackpcx touches beyond n or beyond its data counts as a difference.
        EXPECT_EQ(firstdifference(out, plaindecode(c.packed, before, c.n)), -1) << c.what << " (n = " << c.n << ")";
    }
}

// A wide picture member with long packed rows decodes as the plain rules say, bare 192s and all.
TEST_F(Pictures, LongPackedMemberDecodesByThePlainRules) {
    // This takes the long stream through the archive and the surface rows, not just the bare
    // decoder. The plain decoder starts from zeros because a newly loaded picture holds colour 0
    // where its data does not reach.
    const int16_t w = 640, h = 12;
    const std::vector<uint8_t> packed = mixedstream(8, 4000, 60);
    auto archive = openmembers({{"wide.pcx", rawpcx(0, 0, w - 1, h - 1, packed, false)}});
    TSprite sprite;
    archive->loadpcx(sprite, "wide.pcx", true);
    ASSERT_TRUE(sprite.surface);
    EXPECT_EQ(firstdifference(pixelsof(sprite), plaindecode(packed, std::vector<uint8_t>(w * h, 0), w * h)), -1);
}

// The size is maximum minus minimum plus one, also with negative bounds: -5 to 4 gives 10 columns.
// The origin is otherwise dropped, so the first packed pixel lands in row 0, column 0.
TEST_F(Pictures, SizeComesFromTheBoundsAndLandsTopLeft) {
    struct Case {
        int16_t xmin, ymin, xmax, ymax;
        int32_t width, height;
    };
    const Case cases[] = {
        {10, 5, 19, 7, 10, 3},
        {-5, -2, 4, 0, 10, 3},
        {7, 7, 7, 7, 1, 1},
    };
    for (const Case& c : cases) {
        // The values run from 1 to 30 at most, all literals, so the packed bytes are also the
        // expected pixels.
        std::vector<uint8_t> packed;
        for (int i = 0; i < c.width * c.height; ++i)
            packed.push_back(static_cast<uint8_t>(i + 1));
        auto archive = openmembers({{"p.pcx", rawpcx(c.xmin, c.ymin, c.xmax, c.ymax, packed)}});
        TSprite sprite;
        archive->loadpcx(sprite, "P.PCX", false);
        ASSERT_TRUE(sprite.surface);
        EXPECT_EQ(sprite.width, c.width);
        EXPECT_EQ(sprite.height, c.height);
        EXPECT_EQ(sprite.surface->width(), c.width);
        EXPECT_EQ(sprite.surface->height(), c.height);
        EXPECT_EQ(pixelsof(sprite), packed);
    }
}

// Loading has to replace the stale file name and leave behind what restoresprite needs to find the
// picture again: archive name, offset and size of the member.
TEST_F(Pictures, LoadpcxRecordsTheSourceAndThePalette) {
    std::vector<uint8_t> pixels(6 * 5);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 9);  // includes values of 192 and more
    const std::vector<uint8_t> member = writers::pcx(6, 5, pixels, rampalette());
    // The picture is the second member, so its offset differs from the start of the member data
    // and a mix-up of entries would show.
    auto archive = openmembers({{"other.wav", bytes("RIFF")}, {"Title.pcx", member}});
    TSprite sprite;
    sprite.filename = "stale";
    archive->loadpcx(sprite, "title.pcx", true);

    ASSERT_TRUE(sprite.surface);
    EXPECT_EQ(sprite.surface->caps(), plat::caps_offscreenplain | plat::caps_systemmemory);
    EXPECT_EQ(pixelsof(sprite), pixels);
    EXPECT_EQ(sprite.kind, 4);
    EXPECT_EQ(sprite.filename, "test.stf");
    EXPECT_EQ(sprite.fileoffset, archive->directory[1].offset);
    // The recorded size is that of the whole member, header and palette included, not the pixel
    // count.
    EXPECT_EQ(sprite.filesize, static_cast<int32_t>(member.size()));
    for (int i = 0; i < 256; ++i) {
        const plat::PaletteEntry want{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
        ASSERT_EQ(palette[static_cast<size_t>(i)], want) << i;
    }
}

// A miss is no error here: loadpcx returns normally, and its trace is the lower-cased name in
// output.txt.
TEST_F(Pictures, LoadpcxOfAMissingMemberChangesNothing) {
    auto archive = openmembers({{"a.pcx", writers::pcx(1, 1, {5}, rampalette())}});
    TSprite sprite;
    sprite.filename = "kept";
    sprite.kind = 2;
    archive->loadpcx(sprite, "Missing.PCX", false);
    EXPECT_FALSE(sprite.surface);
    EXPECT_EQ(sprite.kind, 2);
    EXPECT_EQ(sprite.filename, "kept");
    EXPECT_TRUE(paletteuntouched());
    EXPECT_EQ(readtext("output.txt"), "missing.pcx\r\n");
}

// The two calls cover both outcomes of a lookup. A miss would have created output.txt, and a hit
// would have set memberoffset.
TEST_F(Pictures, LoadpcxintoWithoutASurfaceLooksNothingUp) {
    auto archive = openmembers({{"a.pcx", writers::pcx(1, 1, {5}, rampalette())}});
    TSprite sprite;
    archive->loadpcxinto(sprite, "missing.pcx");
    archive->loadpcxinto(sprite, "a.pcx");
    EXPECT_FALSE(sprite.surface);
    EXPECT_EQ(sprite.width, 0);
    EXPECT_FALSE(fs::exists("output.txt"));
    EXPECT_EQ(archive->memberoffset, 0);  // not even a successful lookup happened
}

// The picture is cut to the record when larger and leaves the remaining pixels alone when smaller.
// The 5 x 4 picture counts up from 1, so its second row starts at 6 and the 3 x 2 corner is 1, 2,
// 3 and 6, 7, 8.
TEST_F(Pictures, LoadpcxintoClipsToTheRecordAndKeepsEverythingElse) {
    std::vector<uint8_t> big(5 * 4);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i + 1);
    auto archive = openmembers({{"big.pcx", writers::pcx(5, 4, big, rampalette())},
                                {"small.pcx", writers::pcx(2, 1, {200, 201}, rampalette())}});

    TSprite sprite;
    createsprite(sprite, 3, 2, true);
    // These source fields belong to no real member. They must survive both calls, since
    // loadpcxinto changes pixels and not where the record says it came from.
    sprite.filename = "source.stf";
    sprite.kind = 4;
    sprite.fileoffset = 123;
    sprite.filesize = 456;
    fill(sprite, 99);

    archive->loadpcxinto(sprite, "BIG.pcx");
    EXPECT_EQ(pixelsof(sprite), (std::vector<uint8_t>{1, 2, 3, 6, 7, 8}));

    fill(sprite, 99);
    archive->loadpcxinto(sprite, "small.pcx");
    EXPECT_EQ(pixelsof(sprite), (std::vector<uint8_t>{200, 201, 99, 99, 99, 99}));

    EXPECT_EQ(sprite.width, 3);
    EXPECT_EQ(sprite.height, 2);
    EXPECT_EQ(sprite.kind, 4);
    EXPECT_EQ(sprite.filename, "source.stf");
    EXPECT_EQ(sprite.fileoffset, 123);
    EXPECT_EQ(sprite.filesize, 456);
    EXPECT_TRUE(paletteuntouched());
}

TEST_F(Pictures, LoadpcxintoOfAMissingMemberOrALostSurfaceCopiesNothing) {
    auto archive = openmembers({{"a.pcx", writers::pcx(2, 1, {1, 2}, rampalette())}});
    TSprite sprite;
    createsprite(sprite, 2, 1, true);
    fill(sprite, 50);
    archive->loadpcxinto(sprite, "b.pcx");
    EXPECT_EQ(pixelsof(sprite), (std::vector<uint8_t>{50, 50}));
    EXPECT_EQ(readtext("output.txt"), "b.pcx\r\n");

    // A lost surface can still be read here, which is how the test sees that the old pixels were
    // not replaced.
    sprite.surface->marklost();
    archive->loadpcxinto(sprite, "a.pcx");
    EXPECT_EQ(pixelsof(sprite), (std::vector<uint8_t>{50, 50}));
    EXPECT_TRUE(paletteuntouched());
}

TEST_F(Pictures, CorruptMembersThrowAndChangeNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> member;
        int32_t sizefield;  // 0: the real size
    };
    // The sizes come from inclusive bounds: 5 to 4 is width 0, and 0 to -3 is height -2. 4097 x
    // 4096 lies just above the 4096 x 4096 that LargestPicturesStillLoad accepts. 65536 x 65536 is
    // 2^32, so the product needs more than 32 bits. A member needs 128 header and 768 palette
    // bytes, 896 together, and 895 is one short.
    const std::vector<Case> cases = {
        {"width 0", rawpcx(5, 0, 4, 0, {}), 0},
        {"negative height", rawpcx(0, 0, 3, -3, {}), 0},
        {"4097 x 4096", rawpcx(0, 0, 4096, 4095, {}), 0},
        {"65536 x 65536 wraps to 0 in 32 bits", rawpcx(-32768, -32768, 32767, 32767, {}), 0},
        {"shorter than header and palette", std::vector<uint8_t>(895, 0), 0},
        {"runs past the end of the file", rawpcx(0, 0, 1, 1, {1, 2, 3, 4}), 100000},
        {"negative size", rawpcx(0, 0, 1, 1, {1, 2, 3, 4}), -2000},
    };
    for (const Case& c : cases) {
        // The archive is built correctly first and then its size field is patched, because the
        // writer itself stores true sizes.
        std::vector<uint8_t> data = writers::stuff({{"bad.pcx", c.member}});
        if (c.sizefield != 0)
            put32(data, sizeat(0), c.sizefield);
        writebytes("bad.stf", data);
        auto archive = tStuff::create("bad.stf");
        // Opening succeeds even with a wrong size in the directory; the error belongs to the load.
        ASSERT_NE(archive, nullptr);

        TSprite fresh;
        EXPECT_THROW(archive->loadpcx(fresh, "bad.pcx", true), plat::InOutError) << c.what;
        EXPECT_FALSE(fresh.surface) << c.what;
        EXPECT_EQ(fresh.kind, 0) << c.what;

        // The second half repeats the load into an existing picture. The checks have to come
        // before the first pixel is written, or some of the 77s would be gone.
        TSprite target;
        createsprite(target, 2, 2, true);
        fill(target, 77);
        EXPECT_THROW(archive->loadpcxinto(target, "bad.pcx"), plat::InOutError) << c.what;
        EXPECT_EQ(pixelsof(target), (std::vector<uint8_t>(4, 77))) << c.what;
        EXPECT_TRUE(paletteuntouched()) << c.what;
    }
}

// Both pictures have 16,777,216 pixels, the most that is accepted. The second is 8192 wide, so the
// limit is on the product and not on a side.
TEST_F(Pictures, LargestPicturesStillLoad) {
    for (const auto& [xmax, ymax] : {std::pair<int16_t, int16_t>{4095, 4095}, {8191, 2047}}) {
        auto archive = openmembers({{"huge.pcx", rawpcx(0, 0, xmax, ymax, {255, 3}, false)}});
        TSprite sprite;
        archive->loadpcx(sprite, "huge.pcx", true);
        ASSERT_TRUE(sprite.surface);
        EXPECT_EQ(sprite.width, xmax + 1);
        EXPECT_EQ(sprite.height, ymax + 1);
        // The single run of 63 fills columns 0 to 62. Column 63 and the very last pixel show that
        // the rest is colour 0.
        EXPECT_EQ(sprite.surface->row(0)[62], 3);
        EXPECT_EQ(sprite.surface->row(0)[63], 0);
        EXPECT_EQ(sprite.surface->row(ymax)[xmax], 0);
    }
}

// All pixels lie between 227 and 250, so each must be packed behind a count byte.
TEST_F(Pictures, ALostPictureRefillsFromTheRecordedSource) {
    std::vector<uint8_t> pixels(8 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(250 - i);
    writers::pcxpalette own{};
    own.fill(42);
    auto archive = openmembers({{"x.wav", bytes("abcdef")}, {"pic.pcx", writers::pcx(8, 3, pixels, own)}});
    TSprite sprite;
    archive->loadpcx(sprite, "pic.pcx", true);
    // Marks the palette again after the load, so the 42s checked at the end can only come from the
    // restore.
    palette.fill(marked);

    sprite.surface->marklost();
    // Only the record is passed, so the picture has to be found through its stored archive name,
    // offset and size.
    restoresprite(sprite);
    EXPECT_EQ(pixelsof(sprite), pixels);
    EXPECT_EQ(palette[0], (plat::PaletteEntry{42, 42, 42, 0}));
}

} // namespace
} // namespace archivetest
