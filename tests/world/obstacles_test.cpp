// The obstacles: their boxes, the trash's throwing cycle, squashing and its animations, drawing and
// leaving off the left edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

#include "sound/sound.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"
#include "worldfixture.h"

namespace worldtest {
namespace {

using ObstacleTest = WorldTest;

// The pizzas in the list, head first.
std::vector<tPizza*> pizzas() {
    std::vector<tPizza*> out;
    for (tobjnode* n = objects->head; n; n = n->next)
        if (auto* p = dynamic_cast<tPizza*>(n->obj.get()))
            out.push_back(p);
    return out;
}

template <class T>
T& put(int32_t x, int32_t y) {
    auto o = std::make_unique<T>(x, y);
    T& r = *o;
    objects->addfirst(std::move(o));
    return r;
}

TEST_F(ObstacleTest, BoxesAtCreationAndAfterTheFirstUpdate) {
    struct bcase {
        const char* name;
        std::function<tobj&()> make;
        int32_t w, h, w1, h1;
        bool squashable;
    };
    const bcase cases[] = {
        {"vrell", [] () -> tobj& { return put<tVrell>(300, 330); }, 20, 25, 20, 25, false},
        {"fan", [] () -> tobj& { return put<tFan>(300, 310); }, 15, 80, 15, 80, false},
        {"quorbin", [] () -> tobj& { return put<tQuorbin>(300, 290); }, 60, 40, 52, 40, true},
        {"trash", [] () -> tobj& { return put<tTrash>(300, 350); }, 18, 22, 46, 66, true},
        {"pizza", [] () -> tobj& { return put<tPizza>(300, 270); }, 20, 20, 20, 20, true},
    };
    for (const bcase& c : cases) {
        objects->clear();
        tobj& o = c.make();
        EXPECT_EQ(o.boxw, c.w) << c.name;
        EXPECT_EQ(o.boxh, c.h) << c.name;
        EXPECT_TRUE(o.harmful) << c.name;
        EXPECT_EQ(o.squashable, c.squashable) << c.name;
        framecount = 1;  // not a throwing frame
        o.calc();
        EXPECT_EQ(o.boxw, c.w1) << c.name;
        EXPECT_EQ(o.boxh, c.h1) << c.name;
    }
}

TEST_F(ObstacleTest, SquashedKindsLoseTheirBoxButThePizzaKeepsIt) {
    tQuorbin& q = put<tQuorbin>(300, 290);
    tTrash& t = put<tTrash>(300, 350);
    tPizza& p = put<tPizza>(300, 270);
    q.kill();
    t.kill();
    p.kill();
    framecount = 5;
    step();
    EXPECT_EQ(q.boxw, 0);
    EXPECT_EQ(q.boxh, 0);
    EXPECT_EQ(t.boxw, 0);
    EXPECT_EQ(t.boxh, 0);
    EXPECT_EQ(p.boxw, papapic.w);
    EXPECT_EQ(p.boxh, papapic.h);
    EXPECT_FALSE(p.harmful || p.squashable);
    EXPECT_EQ(p.x, 300);  // a squashed pizza stops
}

TEST_F(ObstacleTest, KillSoundsAndCountdowns) {
    scrollx = 100;
    tQuorbin q(400, 290);
    tTrash t(250, 350);
    tPizza p(500, 270);
    q.kill();
    t.kill();
    p.kill();
    EXPECT_EQ(played, (std::vector<effect>{{"hurt1.wav", panof(350)}, {"hurt1.wav", panof(200)}}));
    for (const tobj* o : {static_cast<const tobj*>(&q), static_cast<const tobj*>(&t), static_cast<const tobj*>(&p)}) {
        EXPECT_FALSE(o->harmful);
        EXPECT_FALSE(o->squashable);
    }
    EXPECT_EQ(q.countdown, 20);
    EXPECT_EQ(t.countdown, 20);
    EXPECT_EQ(p.countdown, 20);
}

TEST_F(ObstacleTest, TrashThrowsFirst37To48FramesAfterItsSpawnThenEvery96) {
    // Spawned in frame S; the first pizza comes on the fourth later frame that is a multiple of 12.
    struct tcase {
        int32_t spawnframe, firstdelay;
    };
    const tcase cases[] = {{120, 48}, {121, 47}, {126, 42}, {131, 37}, {132, 48}};
    for (const tcase& c : cases) {
        objects->clear();
        framecount = c.spawnframe;
        tTrash& t = put<tTrash>(100000, 350);
        std::vector<int32_t> throws;
        std::vector<int32_t> pics;
        size_t count = 0;
        for (int i = 0; i < 300; ++i) {
            step();
            if (pizzas().size() != count) {
                count = pizzas().size();
                throws.push_back(framecount - c.spawnframe);
                EXPECT_EQ(t.pic, 4);
                // Thrown from 80 px above the trash's centre.
                EXPECT_EQ(pizzas().front()->x, t.x);
                EXPECT_EQ(pizzas().front()->y, 350 - 80);
            }
            if (framecount % 12 == 0)
                pics.push_back(t.pic);
        }
        EXPECT_EQ(throws, (std::vector<int32_t>{c.firstdelay, c.firstdelay + 96, c.firstdelay + 192}))
            << c.spawnframe;
        EXPECT_EQ(std::vector<int32_t>(pics.begin(), pics.begin() + 9),
                  (std::vector<int32_t>{1, 2, 3, 4, 1, 1, 1, 1, 1}));
    }
}

TEST_F(ObstacleTest, PizzaIsTestedAgainstTheRiderInTheFrameItIsThrown) {
    auto r = std::make_unique<tPlayer>(riderinfo[1]);
    tPlayer& p = *r;
    objects->add(std::move(r));
    framecount = 40;
    step();  // frame 41: the rider's position is now (scrollx + 150, 280)
    // A trash one step before throwing, right under the rider: the trash itself misses the rider,
    // its pizza will not.
    tTrash& t = put<tTrash>(p.x, 350);
    t.step = 3;
    t.pic = 3;
    for (int i = 0; i < 6; ++i) {
        step();  // frames 42 … 47: nothing thrown yet
        ASSERT_TRUE(pizzas().empty());
    }
    EXPECT_EQ(p.health, 4);
    const int32_t throwx = t.x;
    step();  // frame 48
    ASSERT_EQ(pizzas().size(), 1u);
    EXPECT_EQ(p.health, 3);  // hit in the frame of the throw
    EXPECT_EQ(pizzas()[0]->x, throwx);  // not moved: the pass that threw it did not visit it
    step();
    EXPECT_EQ(pizzas()[0]->x, throwx - 3);
}

// An obstacle whose picture set is missing is never drawn, so riding straight through it must not
// hurt; its box is never negative. The same obstacle with its pictures hurts.
TEST_F(ObstacleTest, ObstacleWithoutItsPictureCannotHurt) {
    struct mcase {
        const char* name;
        std::span<TSprite> set;
        std::function<tobj&(int32_t, int32_t)> make;
    };
    const mcase cases[] = {
        {"quorbin", quorbinimages, [](int32_t x, int32_t y) -> tobj& { return put<tQuorbin>(x, y); }},
        {"trash", trashimages, [](int32_t x, int32_t y) -> tobj& { return put<tTrash>(x, y); }},
        {"vrell", vrellimages, [](int32_t x, int32_t y) -> tobj& { return put<tVrell>(x, y); }},
        {"fan", fanimages, [](int32_t x, int32_t y) -> tobj& { return put<tFan>(x, y); }},
        {"pizza", papaimages, [](int32_t x, int32_t y) -> tobj& { return put<tPizza>(x, y); }},
    };
    for (const mcase& c : cases) {
        for (const bool missing : {false, true}) {
            TearDown();  // a fresh world with every picture for each run
            SetUp();
            if (missing)
                freesprites(c.set.data(), static_cast<int32_t>(c.set.size()) - 1);
            auto r = std::make_unique<tPlayer>(riderinfo[1]);
            tPlayer& p = *r;
            objects->add(std::move(r));
            framecount = 40;
            step();
            tobj& o = c.make(p.x, p.y);  // on the rider's own centre
            for (int i = 0; i < 5; ++i) {
                step();
                EXPECT_GE(o.boxw, 0) << c.name;
                EXPECT_GE(o.boxh, 0) << c.name;
            }
            EXPECT_EQ(p.health, missing ? 4 : 3) << c.name << (missing ? " without pictures" : " with pictures");
        }
    }
}

TEST_F(ObstacleTest, SquashedTrashThrowsNoMoreButItsPizzaFliesOn) {
    framecount = 11;
    tTrash& t = put<tTrash>(100000, 350);
    t.step = 3;
    step();  // frame 12: picture 4, a pizza
    ASSERT_EQ(pizzas().size(), 1u);
    tPizza& pz = *pizzas()[0];
    t.kill();
    const int32_t x0 = pz.x;
    for (int i = 0; i < 200; ++i)
        step();
    EXPECT_EQ(pizzas().size(), 1u);
    EXPECT_EQ(pz.x, x0 - 600);
    EXPECT_EQ(t.pic, 4);  // the cycle stopped
}

TEST_F(ObstacleTest, SquashedObstaclesSinkOrFallFrameByFrame) {
    // Squashed by the rider in frame N, after its own update: frame N still shows the obstacle at its
    // starting height with countdown 20, then it moves a fixed step each frame for 20 frames and rests
    // there. The quorbin sinks 60 px, the trash 100 px down to its box centre, the pizza falls 80 px
    // spinning all the while.
    struct scase {
        const char* name;
        std::function<tobj&()> make;
        std::function<uint8_t(int32_t countdown)> colour;  // the picture shown
        int32_t start, step;                               // centre drawn in frame N, and per frame
        int32_t h;
    };
    const scase cases[] = {
        {"quorbin", [] () -> tobj& { return put<tQuorbin>(300, 290); },
         [](int32_t cd) { return static_cast<uint8_t>(quorbinpic.colour + (cd > 0 ? 3 : 4)); }, 290, 3, quorbinpic.h},
        {"trash", [] () -> tobj& { return put<tTrash>(300, 350); },
         [](int32_t cd) { return static_cast<uint8_t>(trashpic.colour + (cd > 0 ? 4 : 5)); }, 250, 5, trashpic.h},
        {"pizza", [] () -> tobj& { return put<tPizza>(303, 270); },  // flies 3 px before it is hit
         [](int32_t) { return static_cast<uint8_t>(papapic.colour + (framecount / 8) % 4); }, 270, 4, papapic.h},
    };
    for (const scase& c : cases) {
        objects->clear();
        scrollx = 0;
        tobj& o = c.make();
        framecount = 199;
        stepanddraw();
        if (auto* q = dynamic_cast<tQuorbin*>(&o))
            q->kill();
        else if (auto* t = dynamic_cast<tTrash*>(&o))
            t->kill();
        else
            dynamic_cast<tPizza&>(o).kill();
        blank();
        objects->drawall();
        for (int i = 0; i <= 30; ++i) {
            if (i > 0)
                stepanddraw();
            const int32_t countdown = std::max(20 - i, 0);
            const box b = find(c.colour(countdown));
            ASSERT_TRUE(b.found) << c.name << " frame N + " << i;
            EXPECT_EQ(b.top, c.start + c.step * (20 - countdown) - c.h / 2) << c.name << " frame N + " << i;
            EXPECT_EQ((b.left + b.right + 1) / 2, 300) << c.name << " frame N + " << i;
        }
    }
}

TEST_F(ObstacleTest, PicturesAndHeightsWhenDrawn) {
    // Each case: the obstacle, its update state, the frame, the picture colour and the centre drawn.
    struct dcase {
        const char* name;
        std::function<tobj&()> make;
        int32_t frame;
        uint8_t colour;
        int32_t cy;
        int32_t h;
    };
    const dcase cases[] = {
        {"vrell 1", [] () -> tobj& { return put<tVrell>(320, 330); }, 31, 20, 330, vrellpic.h},
        {"vrell 2", [] () -> tobj& { return put<tVrell>(320, 330); }, 32, 21, 330, vrellpic.h},
        {"fan 3", [] () -> tobj& { return put<tFan>(320, 310); }, 64, 32, 310, fanpic.h},
        {"fan 1 again", [] () -> tobj& { return put<tFan>(320, 310); }, 96, 30, 310, fanpic.h},
        {"quorbin 2", [] () -> tobj& { return put<tQuorbin>(320, 290); }, 40, 41, 290, quorbinpic.h},
        {"trash pic 3, 100 px up", [] () -> tobj& { auto& t = put<tTrash>(320, 350); t.pic = 3; return t; }, 5, 52,
         250, trashpic.h},
        {"trash squashed, picture 5 at 20", [] () -> tobj& { auto& t = put<tTrash>(320, 350); t.kill(); return t; },
         5, 54, 250, trashpic.h},
        {"trash sunk, picture 6", [] () -> tobj& { auto& t = put<tTrash>(320, 350); t.kill(); t.countdown = 0;
                                                   return t; }, 5, 55, 350, trashpic.h},
        {"trash half sunk", [] () -> tobj& { auto& t = put<tTrash>(320, 350); t.kill(); t.countdown = 10;
                                             return t; }, 5, 54, 300, trashpic.h},
        {"pizza 4", [] () -> tobj& { return put<tPizza>(320, 270); }, 24, 63, 270, papapic.h},
        {"pizza squashed falls", [] () -> tobj& { auto& p = put<tPizza>(320, 270); p.kill(); p.countdown = 5;
                                                  return p; }, 8, 61, 270 + 80 - 20, papapic.h},
    };
    for (const dcase& c : cases) {
        objects->clear();
        scrollx = 0;
        c.make();
        framecount = c.frame;
        blank();
        objects->drawall();
        const box b = find(c.colour);
        ASSERT_TRUE(b.found) << c.name;
        EXPECT_EQ(b.top, c.cy - c.h / 2) << c.name;
        EXPECT_EQ((b.left + b.right + 1) / 2, 320) << c.name;
    }
}

TEST_F(ObstacleTest, LeavesExactlyPastMinusW) {
    // At sx = −W an obstacle is still drawn (its right part, when W exceeds half its width) and stays;
    // one pixel further it marks itself, in draw or in calc according to its kind.
    struct rcase {
        const char* name;
        std::function<tobj&(int32_t)> make;
        int32_t w;
        bool incalc;
    };
    const rcase cases[] = {
        {"vrell", [](int32_t x) -> tobj& { return put<tVrell>(x, 330); }, vrellpic.w, false},
        {"fan", [](int32_t x) -> tobj& { return put<tFan>(x, 310); }, fanpic.w, false},
        {"pizza", [](int32_t x) -> tobj& { return put<tPizza>(x, 270); }, papapic.w, false},
        {"quorbin", [](int32_t x) -> tobj& { return put<tQuorbin>(x, 290); }, quorbinpic.w, true},
        {"trash", [](int32_t x) -> tobj& { return put<tTrash>(x, 350); }, trashpic.w, true},
    };
    for (const rcase& c : cases) {
        for (int32_t past : {0, 1}) {
            objects->clear();
            scrollx = 5000;
            tobj& o = c.make(scrollx - c.w - past);
            if (c.incalc)
                o.calc();
            else
                o.draw();
            EXPECT_EQ(objects->deadcount(), past) << c.name << " " << past;
            // The other pass never marks.
            objects->purge();
            if (past == 1) {
                EXPECT_EQ(objects->count(), 0) << c.name;
                continue;
            }
            c.incalc ? o.draw() : o.calc();
            EXPECT_EQ(objects->deadcount(), 0) << c.name;
        }
        // Far off to the left, the other pass alone leaves it be.
        objects->clear();
        scrollx = 5000;
        tobj& o = c.make(0);
        c.incalc ? o.draw() : o.calc();
        EXPECT_EQ(objects->deadcount(), 0) << c.name;
    }
}

} // namespace
} // namespace worldtest
