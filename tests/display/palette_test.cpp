// Tests of palettes and fades, and of restoring lost surfaces from their sources (archive members, raw rows).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/writers.h"
#include "display/palette.h"
#include "platform/core/file.h"
#include "spritehelpers.h"

namespace fs = std::filesystem;

namespace {

// Every palette given to the display while the object lives.
struct Watch {
    std::vector<tpalette> steps;
    Watch() {
        setpalettewatch([this](const tpalette& p) { steps.push_back(p); });
    }
    ~Watch() { setpalettewatch(nullptr); }
};

tpalette onecolour(plat::PaletteEntry e) {
    tpalette p{};
    p.fill(e);
    return p;
}

// A scratch folder removed at the end of the test.
struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("display_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// An archive with a filler member and the picture, and the picture's directory entry.
struct PictureArchive {
    std::vector<uint8_t> bytes;
    int32_t offset = 0, size = 0;
    std::vector<uint8_t> pixels;
    writers::pcxpalette colours{};
    int32_t w, h;

    PictureArchive(int32_t w_, int32_t h_) : w(w_), h(h_) {
        for (int32_t i = 0; i < w * h; ++i)
            pixels.push_back(static_cast<uint8_t>((i * 37 + 5) % 256));  // runs of 192+ included
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<uint8_t>(255 - i % 256);
        bytes = writers::stuff({{"filler.bin", std::vector<uint8_t>(50, 1)}, {"pic.pcx", writers::pcx(w, h, pixels, colours)}});
        const size_t entry = 12 + 40;  // the second directory entry
        size = static_cast<int32_t>(le32(bytes, entry + 32));
        offset = static_cast<int32_t>(le32(bytes, entry + 36));
    }
    // Makes `s` a kind 4 record of this member, as the picture loader leaves it.
    void name(TSprite& s, const std::string& path) const {
        s.kind = 4;
        s.filename = path;
        s.fileoffset = offset;
        s.filesize = size;
    }
    tpalette palettewanted() const {
        tpalette p{};
        for (size_t i = 0; i < 256; ++i)
            p[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 0};
        return p;
    }
};

} // namespace

TEST(Fades, FadeoutStepsEveryComponentDownToBlack) {
    const tpalette p = onecolour({255, 10, 0, 7});
    Watch w;
    fadeout(p);
    ASSERT_EQ(w.steps.size(), 256u);
    for (size_t k = 1; k <= 256; ++k) {
        const plat::PaletteEntry e = w.steps[k - 1][200];
        EXPECT_EQ(e.red, k < 255 ? 255 - k : 0) << k;  // 255 is gone after pass 255; pass 256 keeps black
        EXPECT_EQ(e.green, k < 10 ? 10 - k : 0) << k;
        EXPECT_EQ(e.blue, 0) << k;
        EXPECT_EQ(e.flags, 7) << k;  // the flags byte is left as it was
    }
    EXPECT_EQ(w.steps[253][0].red, 1);
    EXPECT_EQ(shownpalette, onecolour({0, 0, 0, 7}));
}

TEST(Fades, FadeinStepsUpToTheTarget) {
    tpalette p = onecolour({255, 1, 0, 9});
    p[3] = {128, 0, 40, 0};
    Watch w;
    fadein(p);
    ASSERT_EQ(w.steps.size(), 256u);
    EXPECT_EQ(w.steps[0][0], (plat::PaletteEntry{1, 1, 0, 0}));  // one step above black; flags 0
    EXPECT_EQ(w.steps[253][0].red, 254);
    EXPECT_EQ(w.steps[254][0].red, 255);  // pass 255 reaches it
    EXPECT_EQ(w.steps[255][0], (plat::PaletteEntry{255, 1, 0, 0}));
    EXPECT_EQ(w.steps[39][3], (plat::PaletteEntry{40, 0, 40, 0}));
    EXPECT_EQ(w.steps[200][3], (plat::PaletteEntry{128, 0, 40, 0}));
    EXPECT_EQ(shownpalette[0], (plat::PaletteEntry{255, 1, 0, 0}));
}

TEST(Fades, FadeinToBlackSetsBlack256Times) {
    Watch w;
    fadein(tpalette{});
    ASSERT_EQ(w.steps.size(), 256u);
    for (const tpalette& p : w.steps)
        ASSERT_EQ(p, tpalette{});
}

TEST(Palette, SetpaletteWithoutAPaletteObjectOnlyRecords) {
    ASSERT_FALSE(hwpalette);  // no full-screen display in this program
    const tpalette p = onecolour({1, 2, 3, 0});
    setpalette(p);
    EXPECT_EQ(shownpalette, p);
}

TEST(Restoresprite, LeavesALiveSurfaceAlone) {
    for (uint8_t kind : {0, 2, 4, 9}) {
        TSprite s = filledsprite(6, 6, 33);
        s.kind = kind;
        s.filename = "missing.stf";
        const auto before = memoryof(s);
        const tpalette pal = palette;
        restoresprite(s);
        EXPECT_EQ(memoryof(s), before) << int(kind);
        EXPECT_EQ(palette, pal);
    }
    TSprite empty;
    restoresprite(empty);
}

TEST(Restoresprite, KindZeroComesBackBlackOtherKindsUnfilled) {
    TSprite s = filledsprite(640, 480, 77);
    s.surface->marklost();
    restoresprite(s);
    EXPECT_EQ(s.surface->islost(), plat::Result::ok);
    for (int32_t y : {0, 240, 479})
        for (int32_t x : {0, 320, 639})
            EXPECT_EQ(at(s, x, y), 0);

    TSprite other = filledsprite(8, 8, 77);
    other.kind = 5;
    other.surface->marklost();
    restoresprite(other);
    EXPECT_EQ(other.surface->islost(), plat::Result::ok);
    EXPECT_NE(at(other, 3, 3), 77);  // memory back, contents undefined
}

// A kind 4 picture painted over in place comes back from its member when a blit finds it lost.
TEST(Reloadpcx, LostPictureIsDecodedAgainFromItsMember) {
    Scratch dir;
    const PictureArchive a(13, 7);
    const std::string path = dir.write("pics.stf", a.bytes);
    TSprite pic;
    createsprite(pic, 13, 7, true);
    a.name(pic, path);
    clearsprite(pic, 5);  // replaced in place since the load
    palette = tpalette{};

    TSprite dest = filledsprite(20, 10, 0);
    pic.surface->marklost();
    drawsprite(dest, 3, 2, pic, false, 0);

    EXPECT_EQ(pic.surface->islost(), plat::Result::ok);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) {
            ASSERT_EQ(at(pic, x, y), a.pixels[y * 13 + x]) << x << "," << y;
            ASSERT_EQ(at(dest, x + 3, y + 2), a.pixels[y * 13 + x]) << x << "," << y;
        }
    EXPECT_EQ(palette, a.palettewanted());
}

TEST(Reloadpcx, ASmallerSurfaceGetsWhatFits) {
    Scratch dir;
    const PictureArchive a(70, 9);
    const std::string path = dir.write("pics.stf", a.bytes);
    TSprite pic;
    createsprite(pic, 65, 4, true);  // narrower and shorter; its padding must stay untouched
    a.name(pic, path);
    const auto before = memoryof(pic);
    reloadpcx(pic);
    const auto after = memoryof(pic);
    const int32_t pitch = pic.surface->pitch();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 65; ++x)
            ASSERT_EQ(after[y * pitch + x], a.pixels[y * 70 + x]);
        for (int32_t x = 65; x < pitch; ++x)
            ASSERT_EQ(after[y * pitch + x], before[y * pitch + x]) << "padding at " << x << "," << y;
    }
}

TEST(Reloadpcx, MissingArchiveOrSurfaceDoesNothing) {
    TSprite pic = filledsprite(4, 4, 8);
    pic.kind = 4;
    pic.filename = "/nonexistent/pics.stf";
    palette = onecolour({9, 9, 9, 0});
    reloadpcx(pic);
    EXPECT_EQ(at(pic, 1, 1), 8);
    EXPECT_EQ(palette, onecolour({9, 9, 9, 0}));
    TSprite none;
    none.filename = pic.filename;
    reloadpcx(none);
}

// Corrupt members are refused with the input/output error before anything is allocated or read out of
// range; the surface and `palette` stay as they were.
TEST(Reloadpcx, CorruptMembersRaiseTheInputOutputError) {
    Scratch dir;
    const PictureArchive a(8, 8);
    struct Case {
        const char* what;
        int16_t xmin, ymin, xmax, ymax;  // written into the member's header
        int64_t offsetshift, size;       // record fields relative to the real member
    };
    const Case cases[] = {
        {"width 0", 5, 0, 4, 7, 0, 0},
        {"negative height", 0, 7, 7, 0, 0, 0},
        {"too many pixels", 0, 0, 4999, 4999, 0, 0},
        {"size below 896", 0, 0, 7, 7, 0, 895 - a.size},
        {"member past the file's end", 0, 0, 7, 7, 0, 1},
        {"negative offset", 0, 0, 7, 7, -1000000, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = a.bytes;
        const int16_t fields[4] = {c.xmin, c.ymin, c.xmax, c.ymax};
        for (int i = 0; i < 4; ++i) {
            bytes[a.offset + 4 + 2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
            bytes[a.offset + 5 + 2 * i] = static_cast<uint8_t>((fields[i] >> 8) & 0xFF);
        }
        TSprite pic = filledsprite(8, 8, 44);
        a.name(pic, dir.write("bad.stf", bytes));
        pic.fileoffset = static_cast<int32_t>(a.offset + c.offsetshift);
        pic.filesize = static_cast<int32_t>(a.size + c.size);
        palette = onecolour({3, 3, 3, 0});
        EXPECT_THROW(reloadpcx(pic), plat::InOutError) << c.what;
        EXPECT_EQ(at(pic, 7, 7), 44) << c.what;
        EXPECT_EQ(palette, onecolour({3, 3, 3, 0})) << c.what;
    }
}

TEST(Reloadraw, ReadsRowsOfTwoBytePixels) {
    Scratch dir;
    std::vector<uint8_t> file(10, 0xEE);  // something before the rows
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            file.push_back(static_cast<uint8_t>(x));
            file.push_back(static_cast<uint8_t>(0x10 * y));
        }
    const std::string path = dir.write("raw.bin", file);

    TSprite deep = spriteofdepth(5, 3, 2);
    deep.kind = 2;
    deep.filename = path;
    deep.fileoffset = 10;
    deep.surface->marklost();
    restoresprite(deep);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(at16(deep, x, y), x | (0x10 * y) << 8);

    // An 8-bit surface holds only the first half of each row; nothing spills into the padding.
    TSprite flat;
    createsprite(flat, 5, 3, true);
    flat.kind = 3;
    flat.filename = path;
    flat.fileoffset = 10;
    const auto before = memoryof(flat);
    reloadraw(flat);
    const auto after = memoryof(flat);
    const int32_t pitch = flat.surface->pitch();
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(after[y * pitch + x], file[10 + y * 10 + x]);
        for (int32_t x = 5; x < pitch; ++x)
            ASSERT_EQ(after[y * pitch + x], before[y * pitch + x]);
    }

    flat.fileoffset = 11;  // one byte short at the end
    EXPECT_THROW(reloadraw(flat), plat::InOutError);
    flat.filename = (dir.dir / "gone.bin").string();
    EXPECT_THROW(reloadraw(flat), plat::InOutError);
}
