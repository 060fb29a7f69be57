// The PCX and archive writers against our decoder and the archive layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "display/unpackpcx.h"
#include "common/writers.h"

namespace {

// Checks run-length decoding on bytes written by hand, then sends the PCX writer's output back
// through the same decoder, and last reads the archive's header and directory at fixed offsets.
// The handwritten cases matter because a round trip would still pass if writer and decoder shared
// a mistake.
TEST(UnpackPcx, RunLengthCases) {
    struct Case {
        std::vector<uint8_t> packed;
        int32_t n;
        std::vector<uint8_t> expect;
    };
    // Above 192 a byte is a count plus 192, so 195, 9 gives three 9s; 192 and below stand for
    // themselves.
    const Case cases[] = {
        {{193, 7}, 1, {7}},
        {{192}, 1, {192}},
        {{191}, 1, {191}},
        {{195, 9, 4}, 5, {9, 9, 9, 4, 0}},   // data ends early: the rest stays 0
        {{197, 3, 8}, 3, {3, 3, 3}},         // a run cut at n
        {{1, 200}, 3, {1, 0, 0}},            // a trailing count byte ends decoding
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.expect.size(), 0);
        unpackpcx(c.packed.data(), c.packed.size(), out.data(), c.n);
        EXPECT_EQ(out, c.expect);
    }
    std::vector<uint8_t> out(70, 0);
    const uint8_t longrun[] = {255, 7};
    unpackpcx(longrun, 2, out.data(), 70);
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), 63);
}

TEST(PcxWriter, DecodesBackToThePixelsWithPaletteAtTheEnd) {
    const int32_t w = 67, h = 5;  // odd width, runs longer than 63 and values of 192 and above
    std::vector<uint8_t> pixels(w * h);
    for (int32_t i = 0; i < w * h; ++i)
        pixels[i] = (i / w == 2) ? 250 : static_cast<uint8_t>((i * 37) % 256);
    writers::pcxpalette pal{};
    for (int i = 0; i < 768; ++i)
        pal[i] = static_cast<uint8_t>(i);
    auto file = writers::pcx(w, h, pixels, pal);
    ASSERT_GE(file.size(), 896u);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[8] | file[9] << 8, w - 1);
    // Rows keep their odd width without a padding byte, so decoded bytes line up with pixels.
    EXPECT_EQ(file[66] | file[67] << 8, w);
    EXPECT_EQ(file[file.size() - 769], 12);
    EXPECT_EQ(0, std::memcmp(file.data() + file.size() - 768, pal.data(), 768));
    std::vector<uint8_t> out(w * h, 0);
    // The length passed still includes the 12 before the palette; decoding stops at w * h pixels,
    // before reaching it.
    unpackpcx(file.data() + 128, file.size() - 896, out.data(), w * h);
    EXPECT_EQ(out, pixels);
}

TEST(StuffWriter, DirectoryLayout) {
    auto file = writers::stuff({{"a.pcx", {1, 2, 3}}, {"b", {9}}});
    ASSERT_EQ(file.size(), 12u + 80u + 4u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "Stuffs32");
    auto at32 = [&](size_t i) { return file[i] | file[i + 1] << 8 | file[i + 2] << 16 | file[i + 3] << 24; };
    EXPECT_EQ(at32(8), 2);
    EXPECT_EQ(at32(12 + 32), 3);        // size before offset
    // Data starts after the 12-byte header and two 40-byte entries, at 92; the second file follows
    // three bytes later, at 95.
    EXPECT_EQ(at32(12 + 36), 92);
    EXPECT_EQ(at32(52 + 36), 95);
    EXPECT_EQ(file[95], 9);
    EXPECT_THROW(writers::stuff({{std::string(33, 'x'), {}}}), std::invalid_argument);
}

} // namespace
