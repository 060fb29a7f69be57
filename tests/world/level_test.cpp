// The level run: spawning, the scrolling scenery and track, the exits and their order, and the
// level start.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/stuff.h"
#include "common/writers.h"
#include "display/blit.h"
#include "display/palette.h"
#include "harness.h"
#include "shell/input.h"
#include "shell/screens.h"
#include "world/keys.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"
#include "worldfixture.h"

namespace worldtest {
namespace {

// Full-screen pictures of the test archive, each one colour.
struct fullpic {
    const char* name;
    uint8_t colour;
};
constexpr fullpic fullpics[] = {{"chback.pcx", 201}, {"crash.pcx", 202}, {"win.pcx", 203}, {"level1.pcx", 204},
                                {"level2.pcx", 205}, {"wall.pcx", 206}, {"grate.pcx", 207}};

uint8_t colourof(const char* name) {
    for (const fullpic& p : fullpics)
        if (std::string(p.name) == name)
            return p.colour;
    return 0;
}

class LevelTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("world_level_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        writers::pcxpalette pal{};
        for (int i = 0; i < 256; ++i)
            pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = static_cast<uint8_t>(i);
        std::vector<writers::member> members;
        for (const fullpic& p : fullpics)
            members.push_back(
                {p.name, writers::pcx(640, 480, std::vector<uint8_t>(640 * 480, p.colour), pal)});
        const auto bytes = writers::stuff(members);
        const std::string path = (dir / "Dorvel.stf").string();
        plat::writefile(path, bytes.data(), bytes.size());
        stuff = tStuff::create(path);
        ASSERT_TRUE(stuff);

        // Frames are judged as presented: the display is open and shows a palette of distinct colours.
        opendisplay();
        fill(background, 640, 480, 0);
        fill(scenery, 640, 480, 0);
        fill(cursor, 8, 8, 9);
        fill(quitbutton[0], 10, 10, 9);
        fill(quitbutton[1], 10, 10, 9);
        windowinput = &fields;
        state = nullptr;
    }
    void TearDown() override {
        windowinput = nullptr;
        stuff.reset();
        std::filesystem::remove_all(dir);
        WorldTest::TearDown();
    }
    std::filesystem::path dir;
    tinputfields fields;
};

TEST_F(LevelTest, SpawnRules) {
    // Rarity 1 and every chance drawn as 0: a spawn whenever the rules allow one. Kinds alternate
    // between the two that throw nothing, so every new head of the list is a spawn.
    uselevel(3000, 1);
    int kind = 0;
    randomrule = [&](int32_t n) { return n == 4 ? (kind++ % 2) : 0; };
    std::vector<int32_t> spawnsat;
    for (scrollx = 0; scrollx <= 3000; scrollx += 7) {
        const size_t asked = randomasks.size();
        const int32_t before = lastspawn;
        ++framecount;
        levelrun();
        // One chance draw every frame, then the kind only when an obstacle is placed.
        ASSERT_GE(randomasks.size(), asked + 1);
        EXPECT_EQ(randomasks[asked], 1);
        if (lastspawn != before) {
            spawnsat.push_back(scrollx);
            EXPECT_EQ(lastspawn, scrollx);
            ASSERT_EQ(randomasks.size(), asked + 2);
            EXPECT_EQ(randomasks[asked + 1], 4);
            ASSERT_NE(objects->head, nullptr);
            EXPECT_EQ(objects->head->obj->x, scrollx + 720);
        } else {
            EXPECT_EQ(randomasks.size(), asked + 1);
        }
    }
    ASSERT_FALSE(spawnsat.empty());
    EXPECT_EQ(spawnsat.front(), 203);  // the first step past 200
    for (size_t i = 1; i < spawnsat.size(); ++i)
        EXPECT_EQ(spawnsat[i] - spawnsat[i - 1], 203);  // more than 200 px apart, in steps of 7
    EXPECT_LT(spawnsat.back(), 3000 - 900);
    EXPECT_GE(spawnsat.back(), 3000 - 900 - 203);
}

TEST_F(LevelTest, SpawnNeedsAZeroDraw) {
    uselevel(10000, 130);
    randomrule = [](int32_t n) { return n == 130 ? 1 : 0; };
    for (scrollx = 0; scrollx < 5000; scrollx += 5)
        levelrun();
    EXPECT_EQ(objects->count(), 0);
    EXPECT_EQ(lastspawn, 0);
}

TEST_F(LevelTest, SpawnStopsAtLengthLess900) {
    uselevel(10000, 1);
    randomrule = [](int32_t) { return 0; };
    scrollx = 9099;
    lastspawn = 0;
    levelrun();
    EXPECT_EQ(lastspawn, 9099);
    scrollx = 9100;
    lastspawn = 0;
    levelrun();
    EXPECT_EQ(lastspawn, 0);
    // Exactly 200 past the last spawn is too close; 201 is not.
    scrollx = 5200;
    lastspawn = 5000;
    levelrun();
    EXPECT_EQ(lastspawn, 5000);
    scrollx = 5201;
    levelrun();
    EXPECT_EQ(lastspawn, 5201);
}

TEST_F(LevelTest, SpawnedKindsAndPlaces) {
    // The rider (speed 3) moves the scroll from 1000 to 1003 before the spawn: a new obstacle starts 80
    // px beyond the right edge of the frame it appears in (a trash 160), in front of the rider.
    struct kcase {
        int32_t k;
        int32_t dx, y;
    };
    const kcase cases[] = {{0, 720, 330}, {1, 720, 310}, {2, 720, 290}, {3, 800, 350}};
    for (const kcase& c : cases) {
        objects->clear();
        objects->add(std::make_unique<tPlayer>(riderinfo[1]));
        uselevel(10000, 1);
        randomrule = [&](int32_t n) { return n == 4 ? c.k : 0; };
        scrollx = 1000;
        lastspawn = 0;
        levelrun();
        ASSERT_EQ(scrollx, 1003);
        EXPECT_EQ(lastspawn, 1003);
        ASSERT_EQ(objects->count(), 2);
        EXPECT_NE(dynamic_cast<tPlayer*>(objects->tail->obj.get()), nullptr);
        tobj* o = objects->head->obj.get();
        EXPECT_EQ(o->x - scrollx, c.dx);
        EXPECT_EQ(o->y, c.y);
        switch (c.k) {
        case 0: EXPECT_NE(dynamic_cast<tVrell*>(o), nullptr); break;
        case 1: EXPECT_NE(dynamic_cast<tFan*>(o), nullptr); break;
        case 2: EXPECT_NE(dynamic_cast<tQuorbin*>(o), nullptr); break;
        default: EXPECT_NE(dynamic_cast<tTrash*>(o), nullptr); break;
        }
    }
}

TEST_F(LevelTest, SceneryAndTrackScroll) {
    // Scenery column c has colour c mod 100 (colour 0 too: the scenery is drawn without a key); track
    // column c has 101 + c mod 100, except its top row, which is transparent.
    for (int32_t yy = 0; yy < 480; ++yy)
        for (int32_t xx = 0; xx < 640; ++xx)
            scenery.surface->row(yy)[xx] = static_cast<uint8_t>(xx % 100);
    fill(track, 640, 120, 0);
    for (int32_t yy = 1; yy < 120; ++yy)
        for (int32_t xx = 0; xx < 640; ++xx)
            track.surface->row(yy)[xx] = static_cast<uint8_t>(101 + xx % 100);
    struct scase {
        int32_t scroll, s, t;
    };
    const scase cases[] = {{0, 0, 0}, {1300, 10, 20}, {1279, 639, 639}, {1280, 0, 0}, {641, 320, 1}, {90, 45, 90}};
    for (const scase& c : cases) {
        scrollx = c.scroll;
        clearsprite(backbuffer, 250);  // whatever the frame is drawn over
        levelrun();
        for (int32_t col : {0, 1, 55, 319, 629, 630, 639}) {
            const int32_t sc = (col + c.s) % 640, tc = (col + c.t) % 640;
            EXPECT_EQ(shown(col, 100), sc % 100) << c.scroll << " col " << col;
            EXPECT_EQ(shown(col, 359), sc % 100) << c.scroll << " col " << col;
            EXPECT_EQ(shown(col, 360), sc % 100) << c.scroll << " col " << col;  // keyed row
            EXPECT_EQ(shown(col, 361), 101 + tc % 100) << c.scroll << " col " << col;
            EXPECT_EQ(shown(col, 479), 101 + tc % 100) << c.scroll << " col " << col;
        }
        // And the window shows that frame, pixel for pixel.
        std::string why;
        EXPECT_TRUE(windowshowsframe(why)) << c.scroll << ": " << why;
    }
}

// One level frame as the player sees it: every object over the scenery and the track, its transparent
// corners showing what lies behind, the rider's two bars at the top.
TEST_F(LevelTest, FrameShowsEveryObjectOverTheWorldWithSeeThroughCorners) {
    fill(scenery, 640, 480, 240);
    fill(track, 640, 120, 241);
    chosen = riderinfo[1];
    objects->add(std::make_unique<tPlayer>(chosen));
    // World x = screen x + 3, as the rider scrolls 3 px in the frame.
    scrollx = 1000;
    objects->addfirst(std::make_unique<tVrell>(1303, 330));
    objects->addfirst(std::make_unique<tFan>(1403, 310));
    objects->addfirst(std::make_unique<tQuorbin>(1503, 290));
    objects->addfirst(std::make_unique<tTrash>(1593, 350));
    objects->addfirst(std::make_unique<tPizza>(1256, 200));  // flies 3 px left in the frame
    framecount = 5;  // picture 1 of every set, no throw
    levelrun();
    ASSERT_EQ(scrollx, 1003);

    struct shape {
        const char* name;
        uint8_t colour;
        int32_t cx, cy;  // where it is drawn centred
        testpic pic;
    };
    const shape shapes[] = {
        {"rider", zalikpic.colour, 150, 280, zalikpic},   {"vrell", vrellpic.colour, 300, 330, vrellpic},
        {"fan", fanpic.colour, 400, 310, fanpic},         {"quorbin", quorbinpic.colour, 500, 290, quorbinpic},
        {"trash", trashpic.colour, 590, 250, trashpic},   {"pizza", papapic.colour, 250, 200, papapic},
    };
    for (const shape& c : shapes) {
        const box b = findshown(c.colour);
        ASSERT_TRUE(b.found) << c.name << " is not on the screen";
        EXPECT_EQ(b.right - b.left + 1, c.pic.w) << c.name;
        EXPECT_EQ(b.bottom - b.top + 1, c.pic.h) << c.name;
        EXPECT_EQ((b.left + b.right + 1) / 2, c.cx) << c.name;
        EXPECT_EQ((b.top + b.bottom + 1) / 2, c.cy) << c.name;
        // The cut corners are transparent: the scenery or the track shows through.
        for (const auto& [x, y] : {std::pair{b.left, b.top}, {b.right, b.top}, {b.left, b.bottom}, {b.right, b.bottom}})
            EXPECT_EQ(shown(x, y), y < 360 ? 240 : 241) << c.name << " corner " << x << "," << y;
    }
    // The bars: one column of health in the rider's first frame; progress 160 + (1003 − 10000) × 160
    // div 10000 = 17 columns.
    EXPECT_EQ(shown(10, 10), damagepic.colour);
    EXPECT_EQ(shown(11, 10), 240);
    EXPECT_EQ(shown(470 + 16, 10), progresspic.colour);
    EXPECT_EQ(shown(470 + 17, 10), 240);
}

TEST_F(LevelTest, ExitsInTheirOrder) {
    struct ecase {
        bool esc, crash, finish;
        bool hasnext;
        tstateproc state;
        const char* picture;  // the full-screen picture now loaded, or none
    };
    const ecase cases[] = {
        {true, true, true, true, choice, "chback.pcx"},
        {true, false, false, false, choice, "chback.pcx"},
        {false, true, true, false, ending, "crash.pcx"},
        {false, true, true, true, ending, "crash.pcx"},
        {false, false, true, true, levelstart, nullptr},
        {false, false, true, false, ending, "win.pcx"},
        {false, false, false, true, nullptr, nullptr},
    };
    for (const ecase& c : cases) {
        // What the fade-in of the exit brought up: the new screen's first frame, never the level's.
        std::vector<int32_t> fadedin;
        harness::fadeinwatch watch([&] { fadedin.push_back(shown(630, 10)); });
        level = c.hasnext ? levels[0] : levels[2];
        clearsprite(background, 0);
        shownpalette = {};
        state = nullptr;
        held = c.esc ? std::set<uint8_t>{VK_ESCAPE} : std::set<uint8_t>{};
        crashed = c.crash;
        finished = c.finish;
        levelrun();
        EXPECT_EQ(state, c.state) << c.esc << c.crash << c.finish << c.hasnext;
        EXPECT_EQ(background.surface->row(240)[320], c.picture ? colourof(c.picture) : 0)
            << c.esc << c.crash << c.finish << c.hasnext;
        if (c.picture) {
            EXPECT_EQ(shownpalette, savedpalette);
            EXPECT_EQ(fadedin, std::vector<int32_t>{colourof(c.picture)}) << c.esc << c.crash << c.finish << c.hasnext;
        } else {
            EXPECT_TRUE(fadedin.empty());
        }
        if (c.state == levelstart) {
            EXPECT_EQ(level.titlepic, "level2.pcx");
        }
    }
}

TEST_F(LevelTest, LevelChainEndsInTheWinPicture) {
    level = levels[0];
    for (const char* title : {"level2.pcx", "level3.pcx"}) {
        finished = true;
        levelrun();
        EXPECT_EQ(state, levelstart);
        EXPECT_EQ(level.titlepic, title);
    }
    finished = true;
    levelrun();
    EXPECT_EQ(state, ending);
    EXPECT_EQ(background.surface->row(0)[0], colourof("win.pcx"));
}

TEST_F(LevelTest, LevelStartBuildsAFreshWorld) {
    level = levels[0];
    chosen = riderinfo[2];
    // Leftovers of an ended level, one of them marked.
    objects->add(std::make_unique<tPlayer>(riderinfo[0]));
    objects->addfirst(std::make_unique<tVrell>(500, 330));
    objects->markdead(objects->head->obj.get());
    const int64_t live = tobj::live();
    scrollx = 7000;
    lastspawn = 6000;
    crashed = finished = true;
    // What each fade-in brought up, read in the scenery's part of the screen.
    std::vector<int32_t> fadedin;
    harness::fadeinwatch watch([&] { fadedin.push_back(shown(320, 100)); });
    levelstart();
    // The title flashes up four times; the last fade brings up the level's first frame.
    const int32_t title = colourof("level1.pcx"), first = colourof("wall.pcx");
    EXPECT_EQ(fadedin, (std::vector<int32_t>{title, title, title, title, first}));
    EXPECT_EQ(tobj::live(), live - 1);  // two freed, one new rider
    ASSERT_EQ(objects->count(), 1);
    auto* p = dynamic_cast<tPlayer*>(objects->tail->obj.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->maxhealth, 6);  // from `chosen`
    EXPECT_FALSE(crashed);
    EXPECT_FALSE(finished);
    EXPECT_EQ(lastspawn, 0);
    EXPECT_EQ(scrollx, 3);  // the first frame has run
    EXPECT_EQ(state, levelrun);
    EXPECT_EQ(shownpalette, savedpalette);
    EXPECT_EQ(background.surface->row(0)[0], colourof("level1.pcx"));
    EXPECT_EQ(scenery.surface->row(0)[0], colourof("wall.pcx"));
    // The first frame was presented: scenery over the title.
    EXPECT_EQ(shown(320, 100), colourof("wall.pcx"));
}

TEST_F(LevelTest, EscHeldThroughTheTitleLeavesAtOnce) {
    level = levels[1];
    chosen = riderinfo[1];
    held = {VK_ESCAPE};
    state = levelstart;
    levelstart();
    EXPECT_EQ(state, choice);
    EXPECT_EQ(background.surface->row(0)[0], colourof("chback.pcx"));
    EXPECT_EQ(shownpalette, savedpalette);
}

} // namespace
} // namespace worldtest
