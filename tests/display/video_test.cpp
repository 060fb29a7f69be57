// Tests of display set-up and presentation under SDL's dummy video driver: flips, palettes, loss
// recovery, windowed mode, and the fit of the frame into windows of any shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../harness/evenpixels.h"
#include "../harness/nearestpixels.h"
#include "display/palette.h"
#include "display/pixels.h"
#include "platform/core/exitprocs.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/videotesting.h"
#include "platform/video/window.h"
#include "spritehelpers.h"

namespace {

plat::Window* testwindow() {
    static plat::Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!plat::sdlstart())
            return static_cast<plat::Window*>(nullptr);
        return plat::createwindow("display test", true, 640, 480);
    }();
    return window;
}

tpalette ramp() {
    tpalette p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
    return p;
}

uint32_t rgb(const plat::PaletteEntry& e) { return uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue; }

// The mouse on the picture's first and last window pixels lands on the frame's corners.
void expectcornersmap(const plat::Viewport& v) {
    int32_t fx = -1, fy = -1;
    plat::windowtoframe(v.x, v.y, fx, fy);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    plat::windowtoframe(v.x + v.w - 1, v.y + v.h - 1, fx, fy);
    EXPECT_EQ(fx, 639);
    EXPECT_EQ(fy, 479);
}

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testwindow(), nullptr) << "the dummy video driver is not available";
    }
    void TearDown() override {
        closedisplay();
        plat::setscalemode(plat::ScaleMode::sharp);
        plat::forcepresentpath(std::nullopt);
    }
    void openfullscreen(uint8_t backbuffers = 1) {
        ASSERT_TRUE(initdisplay(testwindow(), 640, 480, 8, backbuffers, true));
    }
};

} // namespace

TEST_F(Display, FullScreenOpensAFlippingChainOfTwoSurfaces) {
    openfullscreen();
    EXPECT_TRUE(displayopen);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(bitsperpixel, 8);
    EXPECT_EQ(displaywindow, testwindow());
    ASSERT_TRUE(primary.surface);
    ASSERT_TRUE(backbuffer.surface);
    EXPECT_NE(primary.surface, backbuffer.surface);
    EXPECT_EQ(backbuffer.width, 640);
    EXPECT_EQ(backbuffer.height, 480);
    EXPECT_EQ(backbuffer.surface->width(), 640);
    EXPECT_EQ(backbuffer.surface->bytesperpixel(), 1);
    ASSERT_TRUE(hwpalette);
    EXPECT_EQ(hwpalette->entries(), tpalette{});  // starts black

    // A second set-up while open fails and leaves the display working.
    const auto front = primary.surface;
    EXPECT_FALSE(initdisplay(testwindow(), 320, 200, 8, 1, true));
    EXPECT_EQ(primary.surface, front);
    clearsprite(backbuffer, 3);
    setpalette(ramp());
    flip();
    EXPECT_EQ(plat::lastframe().at(0), rgb(ramp()[3]));
}

TEST_F(Display, OnlyTheEightBitModeIsOffered) {
    EXPECT_FALSE(initdisplay(testwindow(), 640, 480, 16, 1, true));
    EXPECT_FALSE(displayopen);
    EXPECT_FALSE(initdisplay(testwindow(), 0, 480, 8, 1, true));
    EXPECT_FALSE(initdisplay(nullptr, 640, 480, 8, 1, true));
}

TEST_F(Display, DrawingShowsOnlyAfterFlipThroughThePalette) {
    openfullscreen();
    setpalette(ramp());
    clearsprite(backbuffer, 0);
    flip();
    TSprite block = filledsprite(10, 10, 200);
    clearsprite(backbuffer, 0);  // after a flip the back buffer holds an old frame
    drawsprite(backbuffer, 100, 50, block, false, 0);
    const auto& shown = plat::lastframe();
    ASSERT_EQ(shown.size(), 640u * 480u);
    EXPECT_EQ(shown[55 * 640 + 105], rgb(ramp()[0]));  // still the previous frame
    flip();
    EXPECT_EQ(plat::lastframe()[55 * 640 + 105], rgb(ramp()[200]));
    EXPECT_EQ(plat::lastframe()[55 * 640 + 110], rgb(ramp()[0]));
    EXPECT_EQ(plat::lastframe()[49 * 640 + 105], rgb(ramp()[0]));
}

TEST_F(Display, SetpaletteAloneRecoloursTheShownFrame) {
    openfullscreen();
    setpalette(ramp());
    clearsprite(backbuffer, 9);
    flip();
    clearsprite(backbuffer, 77);  // drawn but not flipped: must not show
    tpalette other = ramp();
    other[9] = {1, 2, 3, 0};
    setpalette(other);
    EXPECT_EQ(plat::lastframe()[1234], 0x010203u);
    EXPECT_EQ(hwpalette->entries(), other);

    // What the renderer put in the window follows too (the window is scaled to fit the desktop).
    int32_t w = 0, h = 0;
    const auto screen = plat::readscreen(w, h);
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen[static_cast<size_t>(h / 2) * w + w / 2], 0x010203u);
}

TEST_F(Display, FadesEndOnTheirLastStep) {
    openfullscreen();
    clearsprite(backbuffer, 5);
    flip();
    fadein(ramp());
    EXPECT_EQ(plat::lastframe()[0], rgb(ramp()[5]));
    fadeout(shownpalette);
    EXPECT_EQ(plat::lastframe()[0], 0u);
}

TEST_F(Display, LostPrimaryIsRestoredClearedAndFlippedAgain) {
    openfullscreen();
    setpalette(ramp());
    clearsprite(backbuffer, 0);
    flip();
    clearsprite(primary, 66);  // whatever the front held
    clearsprite(backbuffer, 42);
    primary.surface->marklost();
    flip();
    EXPECT_EQ(primary.surface->islost(), plat::Result::ok);
    EXPECT_EQ(plat::lastframe()[640 * 480 - 1], rgb(ramp()[42]));
    // The second flip handed the restored front, cleared to colour 0, to the back.
    EXPECT_EQ(at(backbuffer, 0, 0), 0);
    EXPECT_EQ(at(backbuffer, 639, 479), 0);
}

TEST_F(Display, FullScreenWithoutBackBufferDrawsOnTheVisibleSurface) {
    openfullscreen(0);
    EXPECT_EQ(backbuffer.surface, primary.surface);
    setpalette(ramp());
    clearsprite(backbuffer, 17);
    flip();
    EXPECT_EQ(plat::lastframe()[321], rgb(ramp()[17]));
}

TEST_F(Display, WindowedSharesOneClearedSurface) {
    ASSERT_TRUE(initdisplay(testwindow(), 320, 200, 8, 0, false));
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(backbuffer.surface, primary.surface);
    EXPECT_EQ(primary.surface->width(), 320);
    EXPECT_EQ(primary.surface->height(), 200);
    EXPECT_EQ(at(primary, 319, 199), 0);
    EXPECT_EQ(bitsperpixel, 8);
    EXPECT_EQ(putpixel, &putpixel8);

    // No palette change reaches the screen by itself; the next flip shows the frame in it.
    setpalette(ramp());
    putpixel(backbuffer, 10, 10, 250);
    flip();
    ASSERT_EQ(plat::lastframe().size(), 320u * 200u);
    EXPECT_EQ(plat::lastframe()[10 * 320 + 10], rgb(ramp()[250]));
    EXPECT_EQ(plat::lastframe()[0], rgb(ramp()[0]));
}

TEST_F(Display, CloseIsHarmlessTwiceAndGivesTheScreenBack) {
    closedisplay();  // not open: nothing happens
    openfullscreen();
    const auto front = primary.surface;
    closedisplay();
    EXPECT_FALSE(displayopen);
    EXPECT_FALSE(plat::videoisopen());
    EXPECT_EQ(primary.surface, front);  // the surfaces stay held
    closedisplay();
    flip();  // after closing: nothing to show, nothing breaks
}

TEST_F(Display, ModuleStartRegistersCloseAsExitRoutine) {
    selectdepth(16);
    initdisplaymodule();
    EXPECT_EQ(putpixel, &putpixel8);
    openfullscreen();
    plat::runexitprocs();
    EXPECT_FALSE(displayopen);
}

TEST_F(Display, TogglingKeepsTheFrameAndMapsTheMouse) {
    openfullscreen();
    setpalette(ramp());
    TSprite block = filledsprite(320, 240, 100);
    clearsprite(backbuffer, 1);
    drawsprite(backbuffer, 320, 240, block, false, 0);
    flip();
    plat::togglefullscreen();  // a window of whole multiples of the frame
    int32_t w = 0, h = 0;
    auto screen = plat::readscreen(w, h);
    ASSERT_EQ(w % 640, 0);
    ASSERT_EQ(w * 3, h * 4);
    const int32_t k = w / 640;
    for (int32_t y : {0, 239, 240, 479})
        for (int32_t x : {0, 319, 320, 639})
            EXPECT_EQ(screen[static_cast<size_t>(y * k) * w + x * k], plat::lastframe()[y * 640 + x]) << x << "," << y;
    int32_t fx = -1, fy = -1;
    plat::windowtoframe(w - 1, h - 1, fx, fy);
    EXPECT_EQ(fx, 639);
    EXPECT_EQ(fy, 479);
    plat::setsmoothscaling(true);  // the dummy driver's renderer is a software one
    plat::togglefullscreen();
    screen = plat::readscreen(w, h);
    plat::setsmoothscaling(false);
    ASSERT_FALSE(screen.empty());
    // Well inside the block, the smooth step of a fractional scale still gives its exact colour.
    EXPECT_EQ(screen[static_cast<size_t>(h * 3 / 4) * w + w * 3 / 4], rgb(ramp()[100]));
    EXPECT_EQ(screen[static_cast<size_t>(h / 4) * w + w / 4], rgb(ramp()[1]));
}

TEST(Viewport, LargestFourByThreeCentredWithBars) {
    struct Case {
        int32_t outw, outh;
        plat::Viewport want;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}},   // bars left and right
        {1280, 1024, {0, 32, 1280, 960}},     // bars above and below
        {2560, 1440, {320, 0, 1920, 1440}},
        {1366, 768, {171, 0, 1024, 768}},
        {0, 768, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::fitviewport(c.outw, c.outh, 640, 480), c.want) << c.outw << "x" << c.outh;
}

TEST(Viewport, OutputToFrameTakesOutScaleAndBars) {
    const plat::Viewport v = plat::fitviewport(1920, 1080, 640, 480);  // 2.25 ×, 240 px bars
    struct Case {
        int32_t ox, oy, fx, fy;
    };
    const Case cases[] = {
        {240, 0, 0, 0},          // the picture's top-left corner
        {1679, 1079, 639, 479},  // its bottom-right pixel
        {960, 540, 320, 240},    // the centre
        {241, 1, 0, 0},          // still inside frame pixel 0 (2.25 output pixels wide)
        {243, 3, 1, 1},
        {10, 500, 0, 222},       // over the left bar: clamped to the left edge
        {1900, 500, 639, 222},   // over the right bar
        {-50, -50, 0, 0},        // outside the window
        {5000, 5000, 639, 479},
    };
    for (const Case& c : cases) {
        int32_t fx = -1, fy = -1;
        plat::outputtoframe(v, 640, 480, c.ox, c.oy, fx, fy);
        EXPECT_EQ(fx, c.fx) << c.ox << "," << c.oy;
        EXPECT_EQ(fy, c.fy) << c.ox << "," << c.oy;
    }
}

// The integer mode: the largest whole multiple that fits, centred with bars all round; an output
// smaller than the frame falls back to fitting. The other modes fill what fitviewport gives.
TEST(Viewport, EachScalingModePlacesTheFrame) {
    using plat::ScaleMode;
    struct Case {
        int32_t outw, outh;
        plat::Viewport integer;
    };
    const Case cases[] = {
        {1920, 1080, {320, 60, 1280, 960}},  // 2 ×: bars on all four sides
        {1280, 1024, {0, 32, 1280, 960}},
        {2560, 1440, {320, 0, 1920, 1440}},  // 3 × fills the height exactly
        {3840, 2160, {640, 120, 2560, 1920}},
        {1366, 768, {363, 144, 640, 480}},   // 1 ×
        {1279, 959, {319, 239, 640, 480}},   // a pixel short of 2 × both ways
        {640, 480, {0, 0, 640, 480}},
        {1000, 400, {233, 0, 533, 400}},     // not as high as the frame: fitted
        {500, 900, {0, 262, 500, 375}},      // not as wide: fitted
        {0, 768, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outw) + "x" + std::to_string(c.outh));
        EXPECT_EQ(plat::scaledviewport(ScaleMode::integer, c.outw, c.outh, 640, 480), c.integer);
        for (const ScaleMode m : {ScaleMode::sharp, ScaleMode::pixel})
            EXPECT_EQ(plat::scaledviewport(m, c.outw, c.outh, 640, 480), plat::fitviewport(c.outw, c.outh, 640, 480));
    }
}

// Window points to frame points in each mode: the integer mode's picture starts further in and its
// frame pixels are whole multiples wide; the pixel mode maps as the sharp one does (both fill the
// same rectangle, sampled at the window pixel's centre).
TEST(Viewport, WindowPointsMapThroughEachModesPlacing) {
    using plat::ScaleMode;
    struct Case {
        ScaleMode mode;
        int32_t winw, winh, outw, outh, wx, wy, fx, fy;
    };
    const Case cases[] = {
        {ScaleMode::integer, 1920, 1080, 1920, 1080, 320, 60, 0, 0},        // the picture's first pixel
        {ScaleMode::integer, 1920, 1080, 1920, 1080, 1599, 1019, 639, 479}, // its last
        {ScaleMode::integer, 1920, 1080, 1920, 1080, 322, 63, 1, 1},        // 2 × 2 window pixels each
        {ScaleMode::integer, 1920, 1080, 1920, 1080, 300, 40, 0, 0},        // over the bars: clamped
        {ScaleMode::integer, 1920, 1080, 1920, 1080, 1700, 1070, 639, 479},
        {ScaleMode::sharp, 1920, 1080, 1920, 1080, 320, 60, 35, 26},        // the same points sharp
        {ScaleMode::pixel, 1920, 1080, 1920, 1080, 320, 60, 35, 26},
        {ScaleMode::pixel, 1920, 1080, 1920, 1080, 242, 0, 1, 0},
        {ScaleMode::integer, 960, 540, 1920, 1080, 160, 30, 0, 0},          // HiDPI: 2 drawable pixels a point
        {ScaleMode::integer, 960, 540, 1920, 1080, 799, 509, 639, 479},
        {ScaleMode::integer, 500, 900, 500, 900, 499, 262, 639, 0},         // smaller than the frame: fitted
    };
    for (const Case& c : cases) {
        int32_t fx = -1, fy = -1;
        plat::windowpointtoframe(c.winw, c.winh, c.outw, c.outh, 640, 480, c.wx, c.wy, fx, fy, c.mode);
        EXPECT_EQ(fx, c.fx) << static_cast<int>(c.mode) << " " << c.winw << "x" << c.winh << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(fy, c.fy) << static_cast<int>(c.mode) << " " << c.winw << "x" << c.winh << " at " << c.wx << "," << c.wy;
    }
}

// Window points to frame points where the drawable has more pixels than the window (HiDPI) or as
// many: the picture's corners map to the frame's corners, the bars clamp to its edges.
TEST(Viewport, WindowPointsMapThroughTheDrawableScale) {
    struct Case {
        int32_t winw, winh, outw, outh, wx, wy, fx, fy;
    };
    const Case cases[] = {
        {800, 600, 1600, 1200, 799, 599, 639, 479},   // 2× drawable, no bars
        {800, 600, 1600, 1200, 400, 300, 320, 240},
        {960, 540, 1920, 1080, 120, 0, 0, 0},         // 2× full HD: the picture starts 120 window px in
        {960, 540, 1920, 1080, 839, 539, 639, 479},   // its last window pixel
        {960, 540, 1920, 1080, 119, 270, 0, 240},     // over the left bar
        {1000, 400, 2000, 800, 500, 200, 320, 240},   // a wide window: the centre
        {1920, 1061, 1920, 1061, 253, 0, 0, 0},       // maximised under a panel
        {1920, 1061, 1920, 1061, 1666, 1060, 639, 479},
    };
    for (const Case& c : cases) {
        int32_t fx = -1, fy = -1;
        plat::windowpointtoframe(c.winw, c.winh, c.outw, c.outh, 640, 480, c.wx, c.wy, fx, fy);
        EXPECT_EQ(fx, c.fx) << c.winw << "x" << c.winh << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(fy, c.fy) << c.winw << "x" << c.winh << " at " << c.wx << "," << c.wy;
    }
}

// The window manager gives the window any shape (maximised, resized by the user): the window keeps
// it, the whole picture shows centred with black bars and even pixels, and the mouse maps onto it as
// drawn. (The dummy driver presents through the window's surface, as a machine without a GPU does.)
TEST_F(Display, WindowsOfAnyShapeLetterboxTheWholePicture) {
    openfullscreen();
    ASSERT_EQ(plat::presentpath(), plat::PresentPath::surface);
    setpalette(ramp());
    clearsprite(backbuffer, 1);
    TSprite topleft = filledsprite(8, 8, 200), bottomright = filledsprite(8, 8, 201);
    drawsprite(backbuffer, 0, 0, topleft, false, 0);
    drawsprite(backbuffer, 632, 472, bottomright, false, 0);
    flip();
    plat::togglefullscreen();
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1000, 400}, Size{500, 900}, Size{1920, 1061}, Size{641, 481}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        SDL_SetWindowSize(testwindow()->sdl, s.w, s.h);
        SDL_PumpEvents();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(testwindow()->sdl, &ww, &wh);
        EXPECT_EQ(ww, s.w);
        EXPECT_EQ(wh, s.h);  // not forced to 4:3
        int32_t w = 0, h = 0;
        const auto screen = plat::readscreen(w, h);
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        const plat::Viewport vp = plat::fitviewport(w, h, 640, 480);
        auto px = [&](int32_t x, int32_t y) { return screen[static_cast<size_t>(y) * w + x]; };
        EXPECT_EQ(px(vp.x, vp.y), rgb(ramp()[200]));
        EXPECT_EQ(px(vp.x + vp.w - 1, vp.y + vp.h - 1), rgb(ramp()[201]));
        EXPECT_EQ(px(vp.x + vp.w / 2, vp.y + vp.h / 2), rgb(ramp()[1]));
        std::string why;
        EXPECT_TRUE(evenpixels::showsframe(screen, w, h, plat::lastframe(), why)) << why;
        if (vp.x > 0) {
            EXPECT_EQ(px(vp.x - 1, h / 2), 0u);  // bars
        }
        if (vp.y > 0) {
            EXPECT_EQ(px(w / 2, vp.y - 1), 0u);
        }
        expectcornersmap(vp);
    }
    plat::togglefullscreen();  // and back: the desktop's size, the whole picture again
    int32_t w = 0, h = 0;
    const auto screen = plat::readscreen(w, h);
    ASSERT_FALSE(screen.empty());
    const plat::Viewport vp = plat::fitviewport(w, h, 640, 480);
    EXPECT_EQ(screen[static_cast<size_t>(vp.y) * w + vp.x], rgb(ramp()[200]));
    EXPECT_EQ(screen[static_cast<size_t>(vp.y + vp.h - 1) * w + vp.x + vp.w - 1], rgb(ramp()[201]));
}

namespace {

// A frame in which no two neighbouring pixels share a colour, across or down: a scaler or a mouse
// mapping a pixel off shows a different colour.
void drawdiagonals() {
    setpalette(ramp());
    paint(backbuffer, [](int32_t x, int32_t y) { return (x * 7 + y * 13) % 256; });
    flip();
}

// Whether the window shows the frame in `mode` with the frame in `v`: even pixels for sharp, else
// nearest neighbour. `why` says where it does not.
bool showsinmode(plat::ScaleMode mode, const std::vector<uint32_t>& screen, int32_t w, int32_t h, const plat::Viewport& v,
                 std::string& why) {
    if (mode == plat::ScaleMode::sharp)
        return evenpixels::showsframe(screen, w, h, plat::lastframe(), why);
    return nearestpixels::showsframe(screen, w, h, plat::lastframe(), v, why);
}

// Whether a click on window points across the picture lands on the frame pixel drawn there.
bool clickslandondrawn(const std::vector<uint32_t>& screen, int32_t w, const plat::Viewport& v, std::string& why) {
    const std::vector<uint32_t> frame = plat::lastframe();
    for (int32_t y = v.y; y < v.y + v.h; y += 5)
        for (int32_t x = v.x; x < v.x + v.w; x += 3) {
            int32_t fx = -1, fy = -1;
            plat::windowtoframe(x, y, fx, fy);
            if (fx < 0 || fx >= 640 || fy < 0 || fy >= 480 ||
                frame[static_cast<size_t>(fy) * 640 + fx] != screen[static_cast<size_t>(y) * w + x]) {
                why = "a click at " + std::to_string(x) + "," + std::to_string(y) + " lands on frame pixel " +
                      std::to_string(fx) + "," + std::to_string(fy) + ", not on the one drawn there";
                return false;
            }
        }
    return true;
}

} // namespace

// Each scaling mode on the window-surface path, in windows of several shapes, switched while the
// game runs: the window shows the frame as the mode draws it (even pixels; a plain nearest stretch;
// whole multiples with bars all round, fitted when the window is smaller than the frame) with black
// bars, nothing left of the mode before, and a click lands where the picture is drawn.
TEST_F(Display, EachScalingModeShowsTheFrameItsWayAndTheMouseFollows) {
    using plat::ScaleMode;
    openfullscreen();
    ASSERT_EQ(plat::presentpath(), plat::PresentPath::surface);
    drawdiagonals();
    plat::togglefullscreen();
    struct Case {
        int w, h;
        plat::Viewport fit, integer;
    };
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080}, {320, 60, 1280, 960}},
        {1366, 768, {171, 0, 1024, 768}, {363, 144, 640, 480}},
        {1000, 400, {233, 0, 533, 400}, {233, 0, 533, 400}},
        {641, 481, {0, 0, 641, 480}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(testwindow()->sdl, c.w, c.h);
        SDL_PumpEvents();
        // Sharp after integer too: its larger picture must cover what the smaller one left.
        for (const ScaleMode mode : {ScaleMode::sharp, ScaleMode::pixel, ScaleMode::integer, ScaleMode::sharp}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " + std::to_string(static_cast<int>(mode)));
            plat::setscalemode(mode);
            int32_t w = 0, h = 0;
            const auto screen = plat::readscreen(w, h);
            ASSERT_EQ(w, c.w);
            ASSERT_EQ(h, c.h);
            const plat::Viewport v = mode == ScaleMode::integer ? c.integer : c.fit;
            std::string why;
            EXPECT_TRUE(showsinmode(mode, screen, w, h, v, why)) << why;
            if (mode != ScaleMode::sharp) {  // sharp blends at the edges: not one frame pixel's colour there
                EXPECT_TRUE(clickslandondrawn(screen, w, v, why)) << why;
            }
            expectcornersmap(v);
        }
    }
}

// The renderer paths take the mode too: the integer mode copies whole multiples into its centred
// rectangle, and the pixel mode is a nearest stretch even where the smooth path is chosen.
TEST_F(Display, TheRendererPathsScaleInEachMode) {
    using plat::ScaleMode;
    plat::forcepresentpath(plat::PresentPath::smooth);
    plat::setsmoothscaling(true);  // the dummy driver's renderer is a software one
    openfullscreen();
    drawdiagonals();
    plat::togglefullscreen();
    SDL_SetWindowSize(testwindow()->sdl, 1366, 768);
    SDL_PumpEvents();
    struct Case {
        ScaleMode mode;
        plat::Viewport v;
    };
    for (const Case c : {Case{ScaleMode::integer, {363, 144, 640, 480}}, Case{ScaleMode::pixel, {171, 0, 1024, 768}}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        plat::setscalemode(c.mode);
        int32_t w = 0, h = 0;
        const auto screen = plat::readscreen(w, h);
        ASSERT_EQ(w, 1366);
        ASSERT_EQ(h, 768);
        std::string why;
        EXPECT_TRUE(nearestpixels::showsframe(screen, w, h, plat::lastframe(), c.v, why)) << why;
        EXPECT_TRUE(clickslandondrawn(screen, w, c.v, why)) << why;
    }
    plat::setsmoothscaling(false);
}
