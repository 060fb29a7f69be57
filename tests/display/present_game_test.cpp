// The whole game on a test clock: the title's blink puts each picture on screen in its own colours,
// one present per frame, the fades from start-up to the title keep their time when every present
// costs 15 ms, and the browser's loop, which may not wait, shows what the waiting loop shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "display/palette.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/video/videotesting.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"

namespace {

using harness::Harness;

constexpr uint64_t second = 1'000'000;

class TestClock final : public plat::PresentClock {
public:
    uint64_t t = 5 * second;
    int waits = 0;
    uint64_t now() override { return t; }
    void waituntil(uint64_t until) override {
        ++waits;
        t = std::max(t, until);
    }
};

uint32_t owncolours(const std::string& name) {
    const auto& p = harness::picture(name);
    return harness::rgbof(p.seed, p.colour);
}

class PresentGame : public ::testing::Test {
protected:
    Harness h;
    TestClock clock;
    void SetUp() override {
        plat::setpresentclock(&clock);
        plat::setpacing(true);
        plat::setpresentrecording(true);
        h.writemain(harness::mainmembers());
    }
    void TearDown() override {
        setpalettewatch(nullptr);
        plat::setpresenthook(nullptr);
        plat::setpacing(false);
        plat::setpresentclock(nullptr);
        plat::setpresentrecording(false);
    }
};

TEST_F(PresentGame, TheTitleBlinkShowsEachPictureInItsOwnColours) {
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 200));
    std::vector<uint32_t> shown;
    plat::setpresenthook([&] { shown.push_back(plat::lastframe()[100 * 640 + 100]); });
    plat::setpresentrecording(true);
    const int frames = 64;
    ASSERT_EQ(h.runframes(frames), frames);
    ASSERT_EQ(state, title);

    const uint32_t first = owncolours("title.pcx"), second = owncolours("title2.pcx");
    ASSERT_NE(first, second);
    const auto& log = plat::presentlog();
    ASSERT_EQ(log.size(), static_cast<size_t>(frames)) << "one present per frame";
    ASSERT_EQ(shown.size(), log.size());
    std::set<std::pair<uint64_t, uint64_t>> pairs;
    for (size_t i = 0; i < log.size(); ++i) {
        const int f = static_cast<int>(i) + 1;  // the title's frame count
        EXPECT_EQ(shown[i], (f & 8) == 0 ? second : first) << "frame " << f;
        EXPECT_TRUE(pairs.insert({log[i].frame, log[i].palette}).second);
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(log[i].us - log[i - 1].us), 1e6 / 60, 1.0) << "frame " << f;
        }
    }
}

TEST_F(PresentGame, FadesToTheTitleKeepTheirTimeWithSlowPresents) {
    plat::setpresenthook([&] { clock.t += 15'000; });
    std::vector<uint64_t> steps;  // when each palette was set
    setpalettewatch([&](const tpalette&) { steps.push_back(clock.t); });
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 200));
    setpalettewatch(nullptr);
    // Start-up's fade-in, the intro's fade-out and the title's fade-in, 256 steps each.
    ASSERT_EQ(steps.size(), 3u * 256u);
    const auto& log = plat::presentlog();
    for (size_t fade = 0; fade < 3; ++fade) {
        SCOPED_TRACE(fade);
        const uint64_t start = steps[fade * 256], laststep = steps[fade * 256 + 255];
        // The present that showed the last step: the first at or after it was set.
        uint64_t end = 0;
        for (const auto& r : log)
            if (r.us >= laststep) {
                end = r.us;
                break;
            }
        ASSERT_NE(end, 0u);
        EXPECT_GE(end - start, 600'000u);
        EXPECT_LE(end - start, 900'000u);
    }
}

// Leaving the title fades out from the palette on screen, whichever half of the blink the click
// came in: the first frame the fade-out presents is the title's last frame, each colour channel a
// few steps darker (the fade's steps due before that frame's slot are skipped), never the picture
// in another palette.
class TitleFadeOut : public PresentGame, public ::testing::WithParamInterface<bool> {};

TEST_P(TitleFadeOut, FirstPresentedFrameIsTheLastTitleFrameDarkened) {
    const bool secondpicture = GetParam();  // title2.pcx in its own palette, else title.pcx
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 200));
    // The next title frame (framecount + 1) shows the wanted picture.
    ASSERT_TRUE(h.until([&] { return (((framecount + 1) & 8) == 0) == secondpicture; }, 20));
    std::vector<uint32_t> shown;
    plat::setpresenthook([&] { shown.push_back(plat::lastframe()[100 * 640 + 100]); });
    h.click(100, 100);
    ASSERT_EQ(state, enterchoice);
    h.runframes(1);
    ASSERT_EQ(state, choice);
    ASSERT_GE(shown.size(), 2u);
    const uint32_t last = shown[0];
    EXPECT_EQ(last, owncolours(secondpicture ? "title2.pcx" : "title.pcx"));
    auto darker = [](uint32_t rgb, int k) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= static_cast<uint32_t>(std::max(static_cast<int>((rgb >> shift) & 0xff) - k, 0)) << shift;
        return out;
    };
    const uint32_t first = shown[1];
    int steps = 0;
    while (steps < 16 && darker(last, steps) != first)
        ++steps;
    EXPECT_GE(steps, 1) << std::hex << first << " after " << last;
    EXPECT_LT(steps, 16) << std::hex << first << " is not " << last << " darkened by a few steps";
}

INSTANTIATE_TEST_SUITE_P(BothHalvesOfTheBlink, TitleFadeOut, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SecondPicture" : "FirstPicture"; });

} // namespace

// The browser's loop never waits: screens queue what they would have waited to show, and animation
// frames put it on screen. From start-up through the fades to the title, its blink, the fades into
// the rider choice and on to the quit question, the player sees the same frames in the same colours
// as with the waiting loop (a fade's step at most one off, as animation frames come when they come),
// each present a slot after the one before as there.
TEST_F(PresentGame, TheBrowsersLoopShowsWhatTheWaitingLoopShows) {
    auto play = [this](bool browser) {
        std::vector<plat::PresentRecord> log;
        Harness run;
        run.writemain(harness::mainmembers());
        clock.t = 5 * second;
        clock.waits = 0;
        plat::setpresentrecording(true);
        if (browser)
            run.browserloop([this] { clock.t += second / 60 + 1; }, second / 120);
        run.start();
        EXPECT_TRUE(run.until([] { return state == title; }, 200));
        run.runframes(30);
        run.click(100, 100);
        EXPECT_TRUE(run.until([] { return state == choice; }, 5));
        run.runframes(10);
        run.key(27);
        EXPECT_TRUE(run.until([] { return state == quitscreen; }, 5));
        run.runframes(5);
        if (browser) {
            // The last frame made goes out at the next animation frame.
            clock.t += second / 60 + 1;
            plat::videodrain(second / 120);
        }
        log = plat::presentlog();
        if (browser) {
            EXPECT_GT(run.animationframes(), static_cast<int>(log.size()) - 5) << "one present per animation frame";
            EXPECT_EQ(clock.waits, 0) << "the browser's loop never waits";
        } else {
            EXPECT_GT(clock.waits, 100);
        }
        run.finish();
        return log;
    };
    const std::vector<plat::PresentRecord> waiting = play(false), browser = play(true);
    ASSERT_GT(waiting.size(), 300u);  // four fades of 45 slots and over a hundred game frames
    ASSERT_EQ(browser.size(), waiting.size());
    for (size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(browser[i].frame, waiting[i].frame);
        // The browser's animation frames do not come exactly at the slots' times (the tick drifts
        // across them): a fade may show the step before or after, never another picture or palette.
        ASSERT_LE(std::max(browser[i].palette, waiting[i].palette) - std::min(browser[i].palette, waiting[i].palette), 1u);
        if (i > 0) {
            const auto gap = [&](const std::vector<plat::PresentRecord>& l) { return static_cast<double>(l[i].us - l[i - 1].us); };
            EXPECT_NEAR(gap(browser), gap(waiting), 1e6 / 60 + 1);
        }
    }
}

// The browser's loop keeps the game's time whatever the rate of the animation frames: at the title,
// which makes a frame a slot, the game runs 60 frames a second of the clock at 30 to 144 animation
// frames a second and at a rate that changes, never more; after a stall it takes up the pace again
// without racing through the time it missed.
class BrowserRate : public PresentGame {
protected:
    // Animation frames at `hz` for `seconds`, the next one `within` half a period away (as the page
    // computes it, from a period of at most 1/30 s): the game frames run per second of the clock.
    double run(double hz, double seconds) {
        const uint64_t start = clock.t;
        const int before = framecount;
        const auto within = static_cast<uint64_t>(std::min(1e6 / hz, 1e6 / 30) / 2);
        const int n = static_cast<int>(seconds * hz);
        for (int i = 1; i <= n; ++i) {
            clock.t = start + static_cast<uint64_t>(i * 1e6 / hz);
            plat::application().AnimationFrame(*DorvelWindow, within);
        }
        return (framecount - before) * 1e6 / static_cast<double>(clock.t - start);
    }
    // To the title, and on until the frames its fade-in queued have gone on screen.
    void totitle() {
        h.browserloop([this] { clock.t += second / 60; }, second / 120);
        h.start();
        ASSERT_TRUE(h.until([] { return state == title; }, 200));
        run(60, 3);
    }
};

TEST_F(BrowserRate, TheGameRunsSixtyFramesASecondAtAnyRate) {
    totitle();
    for (const double hz : {30.0, 50.0, 60.0, 75.0, 120.0, 144.0, 40.0, 59.94}) {
        SCOPED_TRACE(hz);
        EXPECT_NEAR(run(hz, 10), 60.0, 0.2);
        ASSERT_EQ(state, title);
    }
    EXPECT_EQ(clock.waits, 0);
}

TEST_F(BrowserRate, ARateThatChangesInPlayKeepsTheTime) {
    totitle();
    const uint64_t start = clock.t;
    const int before = framecount;
    for (const double hz : {60.0, 30.0, 144.0, 50.0, 120.0, 75.0, 30.0, 60.0})
        run(hz, 1.5);
    EXPECT_NEAR((framecount - before) * 1e6 / static_cast<double>(clock.t - start), 60.0, 0.5);
}

// A busy machine gives animation frames late: at 30 a second, every fifth one coming two periods late
// (a 100 ms gap), the frames owed are made up in the next one.
TEST_F(BrowserRate, LateAnimationFramesAreMadeUp) {
    totitle();
    const uint64_t start = clock.t;
    const int before = framecount;
    constexpr uint64_t period = 33'333;
    for (int i = 1; i <= 300; ++i) {
        clock.t += i % 5 == 0 ? 3 * period : period;
        plat::application().AnimationFrame(*DorvelWindow, period / 2);
    }
    EXPECT_NEAR((framecount - before) * 1e6 / static_cast<double>(clock.t - start), 60.0, 0.3);
}

TEST_F(BrowserRate, AStallIsNotMadeUp) {
    totitle();
    run(60, 1);
    const int before = framecount;
    clock.t += 3 * second;  // the tab was hidden, or the machine stopped
    plat::application().AnimationFrame(*DorvelWindow, second / 120);
    EXPECT_LE(framecount - before, 3) << "the missed time is not raced through";
    EXPECT_GE(framecount - before, 1);
    EXPECT_NEAR(run(60, 5), 60.0, 0.3) << "and the pace is taken up again";
}
