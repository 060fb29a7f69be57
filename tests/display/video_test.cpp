// Tests of display set-up and presentation under SDL's dummy video driver: flips, palettes, loss
// recovery, windowed mode, the 4:3 fit with bars, and the pacing schedule.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/palette.h"
#include "display/pixels.h"
#include "platform/exitprocs.h"
#include "platform/video.h"
#include "platform/window.h"
#include "spritehelpers.h"

namespace {

plat::Window* testwindow() {
    static plat::Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!plat::sdlstart())
            return static_cast<plat::Window*>(nullptr);
        return plat::createwindow("display test", true);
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

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testwindow(), nullptr) << "the dummy video driver is not available";
    }
    void TearDown() override { closedisplay(); }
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
    EXPECT_EQ(primary.surface->IsLost(), plat::Result::ok);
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
        {242, 2, 0, 0},          // still inside frame pixel 0 (2.25 output pixels wide)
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

TEST(Pacing, DeadlinesFollowAFixedGridWithoutDrift) {
    const uint64_t freq = 1'000'000'000;  // nanoseconds, as SDL's counter usually is
    plat::PaceSchedule s(1, 60);
    const uint64_t t0 = 5'000'000'000;
    EXPECT_EQ(s.due(t0, freq), t0);  // the first frame goes at once
    uint64_t now = t0;
    for (int n = 1; n <= 600; ++n) {
        now += 1'000'000;  // each frame takes 1 ms to draw, then waits for its slot
        const uint64_t due = s.due(now, freq);
        ASSERT_EQ(due, t0 + static_cast<uint64_t>(n) * freq / 60) << n;
        now = due + 120'000;  // woken a little late each time: lateness never accumulates
    }
    EXPECT_EQ(s.due(now, freq), t0 + 10 * freq + freq / 60);
}

TEST(Pacing, LateFramesCatchUpButAStallStartsANewGrid) {
    const uint64_t freq = 60'000;  // 1000 ticks per frame, 6000 ticks = 100 ms
    plat::PaceSchedule s(1, 60);
    EXPECT_EQ(s.due(0, freq), 0u);
    EXPECT_EQ(s.due(1500, freq), 1000u);  // late by 500: go now, keep the grid
    EXPECT_EQ(s.due(1600, freq), 2000u);
    EXPECT_EQ(s.due(2000 + 1000 + 6000, freq), 3000u);  // 100 ms behind its own slot: still the grid
    const uint64_t stalled = 4000 + 6001 + 50'000;       // far behind: reset, no burst of frames
    EXPECT_EQ(s.due(stalled, freq), stalled);
    EXPECT_EQ(s.due(stalled + 10, freq), stalled + 1000);
    s.reset();
    EXPECT_EQ(s.due(7, freq), 7u);
}
