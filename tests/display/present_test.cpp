// Tests of paced presentation on a test clock: palettes reach the screen with their own frame, fades
// keep their time whatever a present costs, stalls cause no bursts, the game keeps 60 frames a second
// on displays of other refresh rates, and the present log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "display/palette.h"
#include "platform/core/task.h"
#include "platform/video/videotesting.h"
#include "platform/video/window.h"
#include "spritehelpers.h"

namespace {

constexpr uint64_t second = 1'000'000;

plat::Window* testwindow() {
    static plat::Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!plat::sdlstart())
            return static_cast<plat::Window*>(nullptr);
        return plat::createwindow("present test", true, 640, 480);
    }();
    return window;
}

// Time stands still except where the code under test waits or a hook spends it.
class TestClock final : public plat::PresentClock {
public:
    uint64_t t = 10 * second;
    uint64_t now() override { return t; }
    void waituntil(uint64_t until) override { t = std::max(t, until); }
};

tpalette tinted(uint8_t red) {
    tpalette p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {red, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0};
    return p;
}

uint32_t rgb(const plat::PaletteEntry& e) { return uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue; }

// The slot a time falls in on a grid of 60 a second that starts at `anchor` (slot starts are whole
// microseconds, rounded down).
uint64_t slotof(uint64_t t, uint64_t anchor) { return ((t - anchor) * 60 + 59) / second; }

class PresentBase : public ::testing::Test {
protected:
    TestClock clock;

    void SetUp() override {
        ASSERT_NE(testwindow(), nullptr) << "the dummy video driver is not available";
        ASSERT_TRUE(initdisplay(testwindow(), 640, 480, 8, 1, true));
        plat::setpresentclock(&clock);
        plat::setpacing(true);
        plat::setpresentrecording(true);
    }
    void TearDown() override {
        closedisplay();
        plat::setpresenthook(nullptr);
        plat::setrefreshrate(0);
        plat::setpacing(false);
        plat::setpresentclock(nullptr);
        plat::setpresentrecording(false);
        plat::setvsync(true);
        plat::setpathtiming(false);
        plat::setreportedgl("");
        plat::setsurfaceunavailable(false);
        plat::setrendererunavailable(false);
        plat::forcepresentpath(std::nullopt);
    }
    const std::vector<plat::PresentRecord>& log() { return plat::presentlog(); }

    // Each present shows one pair, never a pair already shown.
    void expectdistinctpairs() {
        std::set<std::pair<uint64_t, uint64_t>> seen;
        for (const auto& r : log())
            EXPECT_TRUE(seen.insert({r.frame, r.palette}).second) << "frame " << r.frame << " palette " << r.palette;
    }
};

// Pacing is the same whichever path puts the frames in the window: each test runs on our own window
// surface path and on the renderer's plain and smooth paths.
class Present : public PresentBase, public ::testing::WithParamInterface<plat::PresentPath> {
protected:
    void SetUp() override {
        plat::forcepresentpath(GetParam());
        PresentBase::SetUp();
    }
};

std::string pathname(const ::testing::TestParamInfo<plat::PresentPath>& info) { return plat::pathname(info.param); }

INSTANTIATE_TEST_SUITE_P(Paths, Present,
                         ::testing::Values(plat::PresentPath::surface, plat::PresentPath::plain, plat::PresentPath::smooth),
                         pathname);

// The choice of path, on a test clock where a present hook's time stands for what a present costs.
class PresentChoice : public PresentBase {
protected:
    // A display whose renderer reports itself as the GL named, its paths chosen as the game's are.
    void reopen(const char* gl) {
        closedisplay();
        plat::setpathtiming(true);
        plat::setreportedgl(gl);
        ASSERT_TRUE(initdisplay(testwindow(), 640, 480, 8, 1, true));
    }
    void run(int frames) {
        for (int f = 0; f < frames; ++f) {
            clearsprite(backbuffer, 5);
            flip();
        }
    }
};

// The title's blink: each frame sets its picture's palette and then flips. What goes on screen is
// always a picture in its own colours, one present per frame.
TEST_P(Present, APaletteSetBeforeAFlipShowsWithThatFlipsFrame) {
    const tpalette first = tinted(10), other = tinted(200);
    std::vector<uint32_t> shown;
    plat::setpresenthook([&] { shown.push_back(plat::lastframe()[320 * 240]); });
    for (int f = 1; f <= 40; ++f) {
        const bool alt = (f & 8) == 0;
        clearsprite(backbuffer, alt ? 60 : 120);
        setpalette(alt ? other : first);
        flip();
    }
    ASSERT_EQ(log().size(), 40u);
    ASSERT_EQ(shown.size(), 40u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool alt = ((i + 1) & 8) == 0;
        EXPECT_EQ(shown[i], alt ? rgb(other[60]) : rgb(first[120])) << "present " << i;
    }
    for (size_t i = 1; i < log().size(); ++i) {
        EXPECT_EQ(log()[i].frame, log()[i - 1].frame + 1);
        EXPECT_EQ(slotof(log()[i].us, log()[0].us), i) << "one present per slot";
    }
    expectdistinctpairs();
}

TEST_P(Present, APaletteChangeNoFlipFollowsGoesOutByItselfInTheNextSlot) {
    clearsprite(backbuffer, 7);
    setpalette(tinted(1));
    flip();
    ASSERT_EQ(log().size(), 1u);
    const uint64_t t0 = log()[0].us;
    setpalette(tinted(2));
    EXPECT_EQ(log().size(), 1u) << "not at once: a flip may still follow in this slot";
    setpalette(tinted(2));  // no change: nothing to show
    plat::videoidle();      // the loop goes to sleep
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].frame, log()[0].frame);
    EXPECT_NE(log()[1].palette, log()[0].palette);
    EXPECT_EQ(slotof(log()[1].us, t0), 1u);
    EXPECT_EQ(plat::lastframe()[0], rgb(tinted(2)[7]));
    plat::videoidle();  // nothing new: no second present of the same pair
    EXPECT_EQ(log().size(), 2u);

    // A change whose slot went by without a flip goes out before the next change is taken.
    clock.t += 30'000;
    setpalette(tinted(3));
    setpalette(tinted(4));
    clock.t += 20'000;
    setpalette(tinted(5));
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(plat::lastframe()[0], rgb(tinted(5)[7]));
    expectdistinctpairs();
}

// A fade keeps its time whatever a present costs: every step is computed and set, the steps due by
// the clock are shown in order, and the last step always shows.
TEST_P(Present, FadesTakeTheirTimeWhateverAPresentCosts) {
    for (const uint64_t cost : {uint64_t{0}, uint64_t{15'000}, uint64_t{40'000}}) {
        SCOPED_TRACE(cost);
        plat::setpresenthook([&] { clock.t += cost; });
        clearsprite(backbuffer, 200);
        setpalette(tpalette{});
        flip();
        const tpalette target = tinted(255);
        std::vector<tpalette> steps;
        setpalettewatch([&](const tpalette& p) { steps.push_back(p); });
        std::vector<uint32_t> shown;
        plat::setpresenthook([&] {
            shown.push_back(plat::lastframe()[0]);
            clock.t += cost;
        });
        plat::setpresentrecording(true);
        const uint64_t start = clock.t;
        fadein(target);
        const uint64_t took = clock.t - start;
        setpalettewatch(nullptr);
        EXPECT_GE(took, 600'000u);
        EXPECT_LE(took, 900'000u);
        EXPECT_EQ(steps.size(), 256u);
        EXPECT_EQ(shownpalette, target);
        ASSERT_GE(shown.size(), 10u);
        EXPECT_EQ(shown.back(), rgb(target[200]));
        // Later and later steps: the red component of step n is n.
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_GT(shown[i] >> 16, shown[i - 1] >> 16) << i;
        for (size_t i = 1; i < log().size(); ++i)
            EXPECT_GT(slotof(log()[i].us, log()[0].us), slotof(log()[i - 1].us, log()[0].us));
        expectdistinctpairs();
        plat::setpresentrecording(true);
        const uint64_t outstart = clock.t;
        fadeout(shownpalette);
        EXPECT_GE(clock.t - outstart, 600'000u);
        EXPECT_LE(clock.t - outstart, 900'000u);
        EXPECT_EQ(plat::lastframe()[0], 0u);
        EXPECT_EQ(shownpalette, tpalette{});
    }
}

TEST_P(Present, AStallRestartsTheScheduleInsteadOfABurst) {
    clearsprite(backbuffer, 3);
    setpalette(tinted(9));
    for (int f = 0; f < 5; ++f) {
        clock.t += 2'000;  // drawing a frame
        flip();
    }
    clock.t += 200'000;  // the game stalls
    const size_t before = log().size();
    for (int f = 0; f < 10; ++f) {
        clock.t += 2'000;
        flip();
    }
    ASSERT_EQ(log().size(), before + 10);
    EXPECT_EQ(log()[before].us, log()[before - 1].us + 200'000 + 2'000) << "the first goes at once";
    for (size_t i = before + 1; i < log().size(); ++i)
        EXPECT_GE(log()[i].us - log()[i - 1].us, 16'666u) << "present " << i;
}

// A present on a simulated display waits for its next vertical blank. Whatever the refresh rate,
// the game runs 60 frames a second, each present lands on a blank of its own, and frames are only
// left out where the display is slower than the game.
TEST_P(Present, GameSpeedStaysSixtyOnEveryRefreshRate) {
    struct Case {
        double hz;
        size_t maxdropped;  // frames not presented
    };
    plat::togglefullscreen();  // a window of the frame's own size: quicker presents, same pacing
    for (const Case c : {Case{60, 0}, Case{75, 0}, Case{120, 0}, Case{144, 0}, Case{165, 0}, Case{240, 0},
                         Case{59.94, 2}}) {
        SCOPED_TRACE(c.hz);
        const double period = static_cast<double>(second) / c.hz;
        auto blank = [&](uint64_t t) { return static_cast<uint64_t>((std::floor(static_cast<double>(t) / period) + 1) * period); };
        plat::setrefreshrate(c.hz);
        plat::setpresenthook([&] { clock.t = blank(clock.t); });
        plat::setpresentrecording(true);
        clearsprite(backbuffer, 1);
        const uint64_t start = clock.t;
        const int frames = c.hz < 60 ? 1200 : 600;
        for (int f = 0; f < frames; ++f) {
            clock.t += 3'000;  // the game's own work for the frame
            flip();
        }
        // Game frames per second as a watcher of the present log counts them.
        const double rate = static_cast<double>(log().back().frame - log().front().frame) * second /
                            static_cast<double>(log().back().us - log().front().us);
        EXPECT_NEAR(rate, 60.0, 0.1);
        EXPECT_NEAR(static_cast<double>(clock.t - start) / second, frames / 60.0, 0.03);
        ASSERT_GE(log().size(), frames - c.maxdropped);
        std::set<uint64_t> blanks;
        for (const auto& r : log()) {
            const uint64_t index = static_cast<uint64_t>(std::llround(static_cast<double>(r.us) / period));
            EXPECT_NEAR(static_cast<double>(index) * period, static_cast<double>(r.us), 1.0) << "on a blank";
            EXPECT_TRUE(blanks.insert(index).second) << "two presents on one blank";
        }
        // The last frame is presented, or one right before it.
        EXPECT_GE(log().back().frame + 1, log().front().frame + frames - 1);
    }
}

// Without vsync (or where the rate is unknown) the timer paces, and presents slower than a slot
// still leave the game at 60 frames a second, presenting as many of them as fit.
TEST_P(Present, SlowPresentsKeepTheGameSpeed) {
    plat::setvsync(false);
    plat::setrefreshrate(144);  // not used: vsync is off
    plat::setpresenthook([&] { clock.t += 25'000; });
    clearsprite(backbuffer, 1);
    const uint64_t start = clock.t;
    for (int f = 0; f < 600; ++f) {
        clock.t += 2'000;
        flip();
    }
    const double seconds = static_cast<double>(clock.t - start) / second;
    EXPECT_NEAR(600 / seconds, 60.0, 0.5);
    EXPECT_GT(log().size(), 300u);
    EXPECT_LT(log().size(), 600u);
    for (size_t i = 1; i < log().size(); ++i)
        EXPECT_GE(log()[i].us - log()[i - 1].us, 25'000u);
}

// Presents are timed once the game runs: a GL path whose presents take more than half a slot gives
// way to our window surface when that is clearly cheaper; a path that fits stays. (The dummy driver's
// renderer stands for a GPU's GL here.)
TEST_F(PresentChoice, ADearPathGivesWayToACheaperOne) {
    struct Case {
        uint64_t plaincost, surfacecost;
        plat::PresentPath want;
    };
    for (const Case c : {Case{12'000, 3'000, plat::PresentPath::surface}, Case{2'000, 1'000, plat::PresentPath::smooth},
                         Case{12'000, 20'000, plat::PresentPath::plain}, Case{12'000, 9'000, plat::PresentPath::plain}}) {
        SCOPED_TRACE(c.plaincost);
        reopen("Test GPU");
        plat::setpresenthook([&] {
            clock.t += plat::presentpath() == plat::PresentPath::surface ? c.surfacecost : c.plaincost;
        });
        plat::setpresentrecording(true);
        EXPECT_EQ(plat::presentpath(), plat::PresentPath::plain);
        setpalette(tinted(1));
        run(70);  // the first second or so is left alone, then paths are timed
        EXPECT_EQ(plat::presentpath(), c.want);
        // Presents slower than a slot leave a frame out now and then, while that path is tried.
        ASSERT_GE(log().size(), 66u);
        EXPECT_EQ(log().back().frame, log().front().frame + 69);
        int32_t w = 0, h = 0;
        const auto screen = plat::readscreen(w, h);
        ASSERT_FALSE(screen.empty());
        EXPECT_EQ(screen[static_cast<size_t>(h / 2) * w + w / 2], rgb(tinted(1)[5]));
    }
}

// A GL that draws on the CPU is known by its name: the window surface from the first present on, with
// no run of timed GL presents (and their dropped frames) first.
TEST_F(PresentChoice, ASoftwareGLGoesStraightToTheSurface) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast", "Software Rasterizer"}) {
        SCOPED_TRACE(name);
        reopen(name);
        std::vector<plat::PresentPath> paths;
        plat::setpresenthook([&] {
            paths.push_back(plat::presentpath());
            clock.t += 12'000;
        });
        setpalette(tinted(1));
        run(70);
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(std::count(paths.begin(), paths.end(), plat::PresentPath::surface), static_cast<long>(paths.size()));
    }
    reopen("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");  // a GPU: its paths are timed
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::plain);
}

// Background work at start-up (the soundfont loading) competes for the CPU: the paths are not timed
// while it runs, so its cost is not taken for the presents'.
TEST_F(PresentChoice, TimingWaitsForBackgroundWork) {
    reopen("Test GPU");
    std::atomic<bool> busy{true};
    uint64_t plaincost = 12'000;
    plat::setpresenthook([&] { clock.t += plat::presentpath() == plat::PresentPath::surface ? 2'000 : plaincost; });
    setpalette(tinted(1));
    {
        plat::Task loading([&] {
            while (busy.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        run(120);
        EXPECT_EQ(plat::presentpath(), plat::PresentPath::plain) << "timed while the background work ran";
        plaincost = 3'000;  // the work's share is gone with it
        busy = false;
    }
    run(70);
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::smooth);
}

// A path that fitted when it was chosen and turns dear later (a busier machine) gives way too.
TEST_F(PresentChoice, APathThatTurnsDearLaterGivesWay) {
    reopen("Test GPU");
    uint64_t plaincost = 3'000;
    plat::setpresenthook([&] { clock.t += plat::presentpath() == plat::PresentPath::surface ? 2'000 : plaincost; });
    setpalette(tinted(1));
    run(70);
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::smooth);
    plaincost = 12'000;
    run(30);
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::smooth) << "one slow present is no reason";
    run(60);
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::plain);
    run(70);
    EXPECT_EQ(plat::presentpath(), plat::PresentPath::surface);
}

// A window without a surface (Wayland's): the surface is tried once, when the GL path is first found
// too dear, and never again while the display is open, for each try throws the renderer and its GL
// context away and makes them anew, a visible hitch. The plain path stays.
TEST_F(PresentChoice, AWindowWithoutASurfaceKeepsItsRenderer) {
    struct Case {
        const char* name;
        uint64_t early, later;  // what a present costs in the first 100 frames, and after
    };
    for (const Case c : {Case{"dear from the start", 12'000, 12'000}, Case{"dear later", 3'000, 12'000}}) {
        SCOPED_TRACE(c.name);
        plat::setsurfaceunavailable(true);
        reopen("Test GPU");
        uint64_t cost = c.early;
        plat::setpresenthook([&] { clock.t += cost; });
        setpalette(tinted(1));
        run(100);
        cost = c.later;
        run(600);
        EXPECT_EQ(plat::presentpath(), plat::PresentPath::plain);
        // The renderer made at open, and the one made again after the only try of the surface.
        EXPECT_EQ(plat::renderersmade(), 2);
        EXPECT_EQ(log().back().path, plat::PresentPath::plain);
        int32_t w = 0, h = 0;
        const auto screen = plat::readscreen(w, h);
        ASSERT_FALSE(screen.empty());
        EXPECT_EQ(screen[static_cast<size_t>(h / 2) * w + w / 2], rgb(tinted(1)[5]));
    }
}

// Every way of opening takes whichever path the window has; with neither a surface nor a renderer the
// display does not open, and nothing is left half made.
TEST_F(PresentChoice, OpeningTakesWhicheverPathTheWindowHas) {
    struct Route {
        const char* name;
        std::optional<plat::PresentPath> forced;
        const char* gl;  // the renderer's reported GL, its paths timed; null: the dummy driver's own choice
    };
    struct Missing {
        bool surface, renderer;
        std::optional<plat::PresentPath> want;  // nullopt: the display does not open
    };
    const Route routes[] = {{"dummy driver", std::nullopt, nullptr},
                            {"surface forced", plat::PresentPath::surface, nullptr},
                            {"plain forced", plat::PresentPath::plain, nullptr},
                            {"GPU", std::nullopt, "Test GPU"},
                            {"software GL", std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)"}};
    const Missing missing[] = {{true, false, plat::PresentPath::plain},
                               {false, true, plat::PresentPath::surface},
                               {true, true, std::nullopt}};
    for (const Route& r : routes) {
        for (const Missing& m : missing) {
            SCOPED_TRACE(std::string(r.name) + (m.surface ? ", no surface" : "") + (m.renderer ? ", no renderer" : ""));
            closedisplay();
            plat::setsurfaceunavailable(m.surface);
            plat::setrendererunavailable(m.renderer);
            plat::forcepresentpath(r.forced);
            plat::setpathtiming(r.gl != nullptr);
            plat::setreportedgl(r.gl != nullptr ? r.gl : "");
            const bool opened = initdisplay(testwindow(), 640, 480, 8, 1, true);
            EXPECT_EQ(opened, m.want.has_value());
            EXPECT_EQ(displayopen, opened);
            EXPECT_EQ(plat::videoisopen(), opened);
            if (!opened)
                continue;
            EXPECT_EQ(plat::presentpath(), *m.want);
            setpalette(tinted(2));
            run(1);
            int32_t w = 0, h = 0;
            const auto screen = plat::readscreen(w, h);
            ASSERT_FALSE(screen.empty());
            EXPECT_EQ(screen[static_cast<size_t>(h / 2) * w + w / 2], rgb(tinted(2)[5]));
        }
    }
}

// A switch of paths after the display opened that can have neither the new path nor the old one back
// ends the program at once, as a lost display does: the routines for that run, one line on stderr
// says why, and the exit code is the display-lost one.
using PresentChoiceDeathTest = PresentChoice;

TEST_F(PresentChoiceDeathTest, ASwitchThatLeavesNothingToDrawWithEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lostroutine = [] { std::fputs("lost routine ran\n", stderr); };
    const char* line = "lost routine ran\npresent test: nothing can draw in the window any more";

    // The chooser, on a window without a surface, tries it and cannot have the renderer back.
    plat::setsurfaceunavailable(true);
    reopen("Test GPU");
    plat::setpresenthook([&] { clock.t += 12'000; });
    setpalette(tinted(1));
    EXPECT_EXIT(
        {
            plat::ondisplaylost(lostroutine);
            plat::setrendererunavailable(true);
            run(120);
        },
        ::testing::ExitedWithCode(plat::displaylostcode), line);

    // A test's forced path, from the surface to a renderer that cannot be made, and the surface gone too.
    closedisplay();
    plat::setsurfaceunavailable(false);
    plat::setpathtiming(false);
    plat::setreportedgl("");
    ASSERT_TRUE(initdisplay(testwindow(), 640, 480, 8, 1, true));
    ASSERT_EQ(plat::presentpath(), plat::PresentPath::surface);
    EXPECT_EXIT(
        {
            plat::ondisplaylost(lostroutine);
            plat::setsurfaceunavailable(true);
            plat::setrendererunavailable(true);
            plat::forcepresentpath(plat::PresentPath::plain);
        },
        ::testing::ExitedWithCode(plat::displaylostcode), line);
}

TEST(PresentLog, EveryPresentIsAppendedToTheNamedFile) {
    ASSERT_NE(testwindow(), nullptr);
    const auto path = std::filesystem::temp_directory_path() /
                      ("present_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove(path);
    setenv("DORVEL_PRESENT_LOG", path.c_str(), 1);
    TestClock clock;
    plat::setpresentclock(&clock);
    plat::setpacing(true);
    plat::setpresentrecording(true);
    ASSERT_TRUE(initdisplay(testwindow(), 640, 480, 8, 1, true));
    unsetenv("DORVEL_PRESENT_LOG");
    clearsprite(backbuffer, 4);
    setpalette(tinted(5));
    flip();
    flip();
    setpalette(tinted(6));
    plat::videoidle();
    closedisplay();
    const std::vector<plat::PresentRecord> want = plat::presentlog();
    plat::setpacing(false);
    plat::setpresentclock(nullptr);
    plat::setpresentrecording(false);

    ASSERT_EQ(want.size(), 3u);
    std::ifstream in(path);
    std::vector<plat::PresentRecord> got;
    unsigned long long us = 0, frame = 0, pal = 0;
    std::string way;
    while (in >> us >> frame >> pal >> way) {
        got.push_back({us, frame, pal});
        EXPECT_EQ(way, "surface");  // the dummy driver's
    }
    std::filesystem::remove(path);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].us, want[i].us);
        EXPECT_EQ(got[i].frame, want[i].frame);
        EXPECT_EQ(got[i].palette, want[i].palette);
    }
    EXPECT_EQ(got[1].frame, got[0].frame + 1);
    EXPECT_EQ(got[2].frame, got[1].frame);
    EXPECT_NE(got[2].palette, got[1].palette);
}

} // namespace
