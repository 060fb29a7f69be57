// Whole-game runs of the levels on the real message loop: an autopilot rides every rider through the
// three levels to the win picture; a rider that never jumps crashes; Esc leaves a level; the hidden
// mode's rider rides higher; and repeated runs leak neither objects nor memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/stuff.h"
#include "autopilot.h"
#include "display/display.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/core/random.h"
#include "shell/screens.h"
#include "world/gamedata.h"
#include "world/keys.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"

namespace {

using harness::Harness;

enum class archives { standin, generated };

std::string generateddir() { return DORVEL_GAME_DIR; }

bool havegenerated() { return std::filesystem::exists(generateddir() + "/Dorvel.stf"); }

// Centres of riders 1, 2 and 3 on the rider-choice screen.
constexpr tpoint riderat[3] = {{100, 220}, {300, 220}, {520, 220}};

struct runresult {
    std::vector<std::string> titles;  // the title picture of every level started
    bool ended = false;               // reached the ending screen
    int32_t levelframes = 0;
    int32_t jumps = 0;
};

class WorldGameTest : public ::testing::TestWithParam<archives> {
protected:
    void SetUp() override {
        if (GetParam() == archives::generated) {
            if (!havegenerated())
                GTEST_SKIP() << "no generated archive in " << generateddir() << " (build the `archives` target)";
            std::filesystem::copy_file(generateddir() + "/Dorvel.stf", h.dir() + "/Dorvel.stf");
            if (std::filesystem::exists(generateddir() + "/Extras.stf"))
                std::filesystem::copy_file(generateddir() + "/Extras.stf", h.dir() + "/Extras.stf");
        } else {
            h.writemain(harness::mainmembers());
            h.writeextras(harness::extrasmembers());
        }
    }

    // To the rider choice, then a fixed random sequence from here on.
    void tochoice(uint32_t seed) {
        h.tochoice();
        plat::randseed(seed);
    }

    void pick(int record) {
        ASSERT_EQ(state, choice);
        h.click(riderat[record].x, riderat[record].y);
        ASSERT_EQ(state, levelstart);
    }

    // Plays from the level start until the ending screen, the rider choice or `maxframes` frames.
    // Right is held throughout; with `jumping` the autopilot works the jump key.
    runresult play(bool jumping, int32_t maxframes = 40000) {
        runresult r;
        h.keydown(VK_RIGHT);
        bool up = false;
        for (int32_t i = 0; i < maxframes; ++i) {
            if (state == levelstart)
                r.titles.push_back(level.titlepic);
            if (state == levelrun) {
                ++r.levelframes;
                const bool want = jumping && autopilot::wantjump();
                if (want != up) {
                    if (want) {
                        h.keydown(VK_UP);
                        ++r.jumps;
                    } else {
                        h.keyup(VK_UP);
                    }
                    up = want;
                }
            }
            h.pass();
            if (state == ending || state == choice) {
                r.ended = state == ending;
                break;
            }
        }
        if (up)
            h.keyup(VK_UP);
        h.keyup(VK_RIGHT);
        return r;
    }

    // The full-screen picture now in `background` is the archive's member `name`.
    static bool backgroundis(const std::string& name) {
        TSprite pic;
        stuff->loadpcx(pic, name, true);
        if (!pic.surface || !background.surface)
            return false;
        const int32_t w = std::min(pic.width, background.width), hgt = std::min(pic.height, background.height);
        for (int32_t y = 0; y < hgt; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (pic.surface->row(y)[x] != background.surface->row(y)[x])
                    return false;
        return true;
    }

    // The ending screen shows the picture in its visible half of the blink.
    void expectendingshows(const std::string& name) {
        ASSERT_EQ(state, ending);
        EXPECT_TRUE(backgroundis(name)) << name;
        h.move(630, 10);  // the cursor out of the way
        ASSERT_TRUE(h.until([] { return (framecount & 16) == 0 && state == ending; }, 40));
        h.pass();
        for (const tpoint pt : {tpoint{320, 240}, tpoint{100, 400}, tpoint{540, 120}})
            EXPECT_EQ(h.pixel(pt.x, pt.y), h.shown(background.surface->row(pt.y)[pt.x])) << name;
    }

    static int64_t residentbytes() {
        std::ifstream statm("/proc/self/statm");
        int64_t size = 0, resident = 0;
        statm >> size >> resident;
        return resident * 4096;
    }

    Harness h;
};

const std::vector<std::string> allthree = {"level1.pcx", "level2.pcx", "level3.pcx"};

TEST_P(WorldGameTest, EveryRiderWinsTheThreeLevels) {
    for (int record = 0; record < 3; ++record) {
        SCOPED_TRACE("rider " + std::to_string(record + 1));
        if (record == 0)
            tochoice(20261215);
        pick(record);
        const runresult r = play(true);
        EXPECT_EQ(r.titles, allthree);
        ASSERT_TRUE(r.ended);
        EXPECT_GT(r.jumps, 0);
        expectendingshows("win.pcx");
        // A click goes back to the rider choice.
        h.click(320, 240);
        EXPECT_EQ(state, choice);
        h.runframes(2);
        EXPECT_EQ(state, choice);
    }
}

TEST_P(WorldGameTest, ARiderThatNeverJumpsCrashesInLevelOne) {
    tochoice(7);
    pick(1);
    const runresult r = play(false);
    EXPECT_EQ(r.titles, std::vector<std::string>{"level1.pcx"});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.jumps, 0);
    EXPECT_TRUE(crashed);
    EXPECT_LT(scrollx, level.length);
    expectendingshows("crash.pcx");
}

TEST_P(WorldGameTest, EscInTheMiddleOfALevelReturnsToTheChoice) {
    tochoice(11);
    pick(2);
    h.runframes(1);  // the level start
    ASSERT_EQ(state, levelrun);
    h.runframes(300);
    ASSERT_EQ(state, levelrun);
    EXPECT_GT(scrollx, 0);
    h.keydown(VK_ESCAPE);
    h.pass();
    EXPECT_EQ(state, choice);
    const int32_t scrolled = scrollx;
    EXPECT_TRUE(backgroundis("chback.pcx"));
    h.keyup(VK_ESCAPE);
    h.runframes(10);
    EXPECT_EQ(state, choice);  // the key did not go on to the quit confirmation
    EXPECT_EQ(scrollx, scrolled);  // the abandoned level stays where it was, not updated
}

TEST_P(WorldGameTest, HiddenModeRiderRidesOnItsRaisedGroundLine) {
    tochoice(5);
    h.type("plovex");
    h.runframes(1);
    ASSERT_TRUE(secretmode);
    pick(0);
    h.runframes(1);
    ASSERT_EQ(state, levelrun);
    const auto* p = dynamic_cast<const tPlayer*>(objects->tail->obj.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->groundy, 260);
    for (int i = 0; i < 100 && state == levelrun; ++i) {
        h.pass();
        if (!p->jumping) {
            ASSERT_EQ(p->y, 260);
        }
    }
    // The other riders keep the usual ground line in the hidden mode.
    h.keydown(VK_ESCAPE);
    h.pass();
    h.keyup(VK_ESCAPE);
    ASSERT_EQ(state, choice);
    pick(2);
    h.runframes(2);
    p = dynamic_cast<const tPlayer*>(objects->tail->obj.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->groundy, 280);
}

TEST_P(WorldGameTest, TenRunsLeakNeitherObjectsNorMemory) {
    // About 90 000 frames: run once, with the generated pictures where they exist.
    if (GetParam() == archives::standin && havegenerated())
        GTEST_SKIP() << "run with the generated archive";
    tochoice(99);
    int64_t liveafterfirst = 0, residentafterfirst = 0;
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        pick(run % 3);
        const runresult r = play(true);
        ASSERT_TRUE(r.ended);
        h.click(320, 240);
        ASSERT_EQ(state, choice);
        if (run == 1)
            liveafterfirst = tobj::live();
        // Memory is compared once every rider has ridden: the first ride of each warms caches of
        // its own (mixer voices, decode buffers), which is not growth from one run to the next.
        if (run == 3)
            residentafterfirst = residentbytes();
    }
    EXPECT_EQ(tobj::live(), liveafterfirst);
    EXPECT_LE(residentbytes() - residentafterfirst, 1024 * 1024);
    // The objects of the ended level are freed by the next level start.
    pick(1);
    h.runframes(1);
    EXPECT_EQ(tobj::live(), 1);
    EXPECT_EQ(objects->count(), 1);
}

// Where an object of the level is drawn this frame (centred), and the picture set it is drawn from.
struct onscreen {
    const char* kind;
    int32_t x, y;
    const char* stem;  // picture names stem1.pcx, stem2.pcx, …
    int32_t pictures;
};

onscreen whereshown(const tobj& o) {
    const int32_t sx = o.x - scrollx;
    if (const auto* p = dynamic_cast<const tPlayer*>(&o))
        return {"rider", p->screenx, p->y, "zalik", 6};
    if (dynamic_cast<const tVrell*>(&o))
        return {"vrell", sx, o.y, "vrell", 2};
    if (dynamic_cast<const tFan*>(&o))
        return {"fan", sx, o.y, "fan", 3};
    if (const auto* q = dynamic_cast<const tQuorbin*>(&o))
        return {"quorbin", sx, q->harmful ? q->y : q->y + 60 - 3 * q->countdown, "quorbin", 5};
    if (const auto* t = dynamic_cast<const tTrash*>(&o))
        return {"trash", sx, t->harmful ? t->y - 100 : t->y - 5 * t->countdown, "trash", 6};
    const auto& z = dynamic_cast<const tPizza&>(o);
    return {"pizza", sx, z.harmful ? z.y : z.y + 80 - 4 * z.countdown, "papa", 4};
}

// What the player sees of a level, frame by frame: every object that stands clear of the others shows
// its own picture at its place, and the transparent frame round each picture shows the world behind
// it, never black. Over the stretch the obstacles come in more than one kind.
TEST_P(WorldGameTest, EveryFrameShowsTheRiderAndTheObstaclesOverTheWorld) {
    if (GetParam() == archives::generated)
        GTEST_SKIP() << "judged with the stand-in pictures, whose sizes and colours are known";
    tochoice(11);
    pick(1);
    h.runframes(1);  // the level start
    ASSERT_EQ(state, levelrun);
    h.keydown(VK_RIGHT);
    bool up = false;
    std::set<std::string> kinds;
    std::map<std::string, int> checked;
    for (int frame = 0; frame < 900 && state == levelrun; ++frame) {
        const bool want = autopilot::wantjump();
        if (want != up) {
            want ? h.keydown(VK_UP) : h.keyup(VK_UP);
            up = want;
        }
        h.pass();
        if (state != levelrun)
            break;
        struct rect {
            onscreen at;
            const harness::testpicture* pic;
            int32_t left, top, right, bottom;
            bool hidden;
        };
        std::vector<rect> rects;
        for (tobjnode* n = objects->head; n; n = n->next) {
            const tobj& o = *n->obj;
            const onscreen at = whereshown(o);
            kinds.insert(at.kind);
            const auto& pic = harness::picture(std::string(at.stem) + "1.pcx");
            const int32_t left = at.x - pic.width / 2, top = at.y - pic.height / 2;
            const auto* rider = dynamic_cast<const tPlayer*>(&o);
            const bool blinking = rider != nullptr && rider->invulnerable > 0 && framecount % 2 != 0;
            rects.push_back({at, &pic, left, top, left + pic.width - 1, top + pic.height - 1, blinking});
        }
        for (const rect& r : rects) {
            if (r.hidden || r.left < 0 || r.top < 20 || r.right > 639 || r.bottom > 479)
                continue;  // blinking, or partly off the screen or under the bars
            bool clear = true;
            for (const rect& other : rects)
                if (&other != &r && other.left <= r.right && r.left <= other.right && other.top <= r.bottom &&
                    r.top <= other.bottom)
                    clear = false;
            if (!clear)
                continue;
            std::set<uint32_t> own;
            for (int n = 1; n <= r.at.pictures; ++n)
                own.insert(h.shown(harness::picture(r.at.stem + std::to_string(n) + ".pcx").colour));
            const std::string what = std::string(r.at.kind) + " in frame " + std::to_string(framecount);
            ASSERT_EQ(own.count(h.pixel(r.at.x, r.at.y)), 1u) << what << ": its picture is not on the screen";
            for (const auto& [x, y] : {std::pair{r.left, r.top}, {r.right, r.bottom}}) {
                const uint32_t behind = h.pixel(x, y);
                ASSERT_NE(behind, h.shown(0)) << what << ": black round the picture at " << x << "," << y;
                ASSERT_EQ(own.count(behind), 0u) << what << ": the transparent frame is drawn at " << x << "," << y;
            }
            ++checked[r.at.kind];
        }
    }
    h.keyup(VK_RIGHT);
    if (up)
        h.keyup(VK_UP);
    EXPECT_GT(checked["rider"], 300);
    int obstacles = 0;
    for (const auto& [kind, n] : checked)
        obstacles += kind == "rider" ? 0 : n;
    EXPECT_GT(obstacles, 100);
    kinds.erase("rider");
    EXPECT_GE(kinds.size(), 2u) << "every obstacle was of one kind";
}

INSTANTIATE_TEST_SUITE_P(Archives, WorldGameTest, ::testing::Values(archives::standin, archives::generated),
                         [](const ::testing::TestParamInfo<archives>& i) {
                             return i.param == archives::standin ? std::string("StandIn") : std::string("Generated");
                         });

} // namespace
