// Tests of the window-surface path's scaling: the frame in its palette, letterboxed into outputs of
// every kind of shape, matches an independent working of the even-pixel look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../harness/evenpixels.h"
#include "../harness/nearestpixels.h"
#include "platform/video/colours.h"
#include "platform/video/scaler.h"

namespace {

using plat::video::Tap;

// A frame with edges everywhere: neighbouring pixels differ, in a palette of unrelated colours.
struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
    plat::PaletteEntries palette{};
    std::vector<uint32_t> rgb = std::vector<uint32_t>(640 * 480);
    Picture() {
        uint32_t seed = 12345;
        for (auto& e : palette) {
            seed = seed * 1103515245u + 12345u;
            e = {static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 24), 0};
        }
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            pixels[i] = static_cast<uint8_t>(seed >> 20);
            const auto& e = palette[pixels[i]];
            rgb[i] = uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
        }
    }
    // Its palette as output pixels of the layout given (0x00RRGGBB unless told otherwise).
    plat::video::ColourTable colours(const plat::video::PixelLayout& layout = {16, 8, 0, 0}) const {
        plat::video::ColourTable table;
        table.setlayout(layout);
        table.set(palette);
        return table;
    }
};

struct Size {
    int32_t w, h;
};

TEST(Scaler, AxisTapsBlendOnlyWhereAnEdgeFallsInsideAnOutputPixel) {
    // 2 frame pixels over 5 output pixels: the edge at 2.5 splits the middle one evenly.
    EXPECT_EQ(plat::video::axistaps(2, 5), (std::vector<Tap>{{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}}));
    // 4 over 9 (640 → 1440): edges at 2.25, 4.5 and 6.75 output pixels.
    EXPECT_EQ(plat::video::axistaps(4, 9),
              (std::vector<Tap>{{0, 0}, {0, 0}, {0, 192}, {1, 0}, {1, 128}, {2, 0}, {2, 64}, {3, 0}, {3, 0}}));
    // Whole multiples repeat each pixel and blend nothing.
    EXPECT_EQ(plat::video::axistaps(2, 6), (std::vector<Tap>{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}}));
    // Shrinking takes the pixel under each output pixel's centre.
    EXPECT_EQ(plat::video::axistaps(4, 2), (std::vector<Tap>{{1, 0}, {3, 0}}));
}

// Outputs of whole and fractional scales, wider and taller than 4:3, a pixel over the frame, scales
// past four (longer runs) and smaller than the frame.
TEST(Scaler, EveryOutputShowsTheFrameWithEvenPixels) {
    const Picture pic;
    const plat::video::ColourTable colours = pic.colours();
    plat::video::Scaler scaler;
    for (const Size s : {Size{1920, 1080}, Size{1280, 960}, Size{1024, 768}, Size{641, 481}, Size{1000, 400},
                         Size{500, 900}, Size{3200, 2400}, Size{3000, 2250}, Size{320, 240}, Size{640, 480}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const plat::Viewport v = plat::fitviewport(s.w, s.h, 640, 480);
        // Guard pixels around the picture catch stores past its rectangle.
        constexpr uint32_t guard = 0x00ABCDEFu;
        std::vector<uint32_t> window(static_cast<size_t>(s.w) * s.h, 0);
        for (int32_t y = v.y; y < v.y + v.h; ++y)
            std::fill_n(window.begin() + static_cast<std::ptrdiff_t>(y) * s.w + v.x, v.w, guard);
        scaler.setup(640, 480, v.w, v.h);
        scaler.scale(pic.pixels.data(), 640, colours, window.data() + static_cast<size_t>(v.y) * s.w + v.x,
                     static_cast<size_t>(s.w) * 4);
        std::string why;
        EXPECT_TRUE(evenpixels::showsframe(window, s.w, s.h, pic.rgb, why)) << why;
    }
}

// The nearest-neighbour stretch (the pixel mode) blends nothing: every output pixel is the frame
// pixel under its centre, at fractional scales (uneven runs of 2 and 3), past four (longer runs),
// at whole multiples and smaller than the frame. The same scaler at the same size goes back to even
// pixels when asked.
TEST(Scaler, NearestSamplingTakesTheFramePixelUnderEachOutputPixel) {
    const Picture pic;
    const plat::video::ColourTable colours = pic.colours();
    plat::video::Scaler scaler;
    for (const Size s : {Size{1000, 750}, Size{3000, 2250}, Size{1280, 960}, Size{641, 481}, Size{500, 375},
                         Size{640, 480}, Size{1440, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // A band of guard pixels on every side catches stores past the picture.
        constexpr int32_t band = 8;
        constexpr uint32_t guard = 0x00ABCDEFu;
        const int32_t w = s.w + 2 * band, h = s.h + 2 * band;
        std::vector<uint32_t> window(static_cast<size_t>(w) * h, guard);
        scaler.setup(640, 480, s.w, s.h, plat::video::Sampling::nearest);
        scaler.scale(pic.pixels.data(), 640, colours, window.data() + static_cast<size_t>(band) * w + band,
                     static_cast<size_t>(w) * 4);
        for (uint32_t& p : window)
            p = p == guard ? 0 : p;
        std::string why;
        EXPECT_TRUE(nearestpixels::showsframe(window, w, h, pic.rgb, plat::Viewport{band, band, s.w, s.h}, why)) << why;
    }
    scaler.setup(640, 480, 1440, 1080);  // the last size again, with even pixels
    std::vector<uint32_t> out(1440 * 1080);
    scaler.scale(pic.pixels.data(), 640, colours, out.data(), 1440 * 4);
    std::string why;
    EXPECT_TRUE(evenpixels::showsframe(out, 1440, 1080, pic.rgb, why)) << why;
}

// The channel order of the output is the surface's: the same picture in BGR comes out swapped.
TEST(Scaler, OutputsInAnyChannelOrder) {
    const Picture pic;
    const plat::video::ColourTable colours = pic.colours({0, 8, 16, 0xFF000000u});
    plat::video::Scaler scaler;
    scaler.setup(640, 480, 1440, 1080);
    std::vector<uint32_t> out(1440 * 1080);
    scaler.scale(pic.pixels.data(), 640, colours, out.data(), 1440 * 4);
    for (uint32_t& p : out)
        p = colours.torgb(p);
    std::string why;
    EXPECT_TRUE(evenpixels::showsframe(out, 1440, 1080, pic.rgb, why)) << why;
}

} // namespace
