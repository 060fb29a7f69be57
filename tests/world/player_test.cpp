// The rider: construction, steering, the jump, hits and squashes, invulnerability, the two bars and
// the end of the level.
#include <gtest/gtest.h>

#include "sound/sound.h"
#include "world/keys.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"
#include "worldfixture.h"

namespace worldtest {
namespace {

class PlayerTest : public WorldTest {
protected:
    // A rider made from rider record 2 (jump strength 10, health 4, bonus 0), the last object.
    tPlayer& addrider(int record = 1) {
        auto p = std::make_unique<tPlayer>(riderinfo[record]);
        tPlayer& r = *p;
        objects->add(std::move(p));
        return r;
    }
    // Columns of a bar colour drawn on row 10 from its left edge.
    static int32_t barcolumns(int32_t left, uint8_t colour) {
        int32_t n = 0;
        while (left + n < 640 && pixel(left + n, 10) == colour)
            ++n;
        return n;
    }
    // The rider shows in the back buffer (any of its six picture colours).
    static bool ridershown() {
        for (int i = 0; i < 6; ++i)
            if (find(static_cast<uint8_t>(zalikpic.colour + i)).found)
                return true;
        return false;
    }
};

TEST_F(PlayerTest, ConstructionFromARiderRecord) {
    struct rcase {
        int record;
        bool secret;
        int32_t groundy;
    };
    const rcase cases[] = {{0, false, 280}, {0, true, 260}, {1, true, 280}, {2, true, 280}};
    for (const rcase& c : cases) {
        secretmode = c.secret;
        tPlayer p(riderinfo[c.record]);
        EXPECT_EQ(p.groundy, c.groundy) << c.record;
        EXPECT_EQ(p.y, c.groundy);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.screenx, 150);
        EXPECT_EQ(p.speed, 2);
        EXPECT_EQ(p.health, riderinfo[c.record].health);
        EXPECT_EQ(p.maxhealth, riderinfo[c.record].health);
        EXPECT_EQ(p.jumpstrength, riderinfo[c.record].jumpstrength);
        EXPECT_EQ(p.bonus, riderinfo[c.record].bonus);
        EXPECT_EQ(p.barwidth, 0);
        EXPECT_FALSE(p.jumping);
        // Every rider's box comes from the middle rider's first picture, halved.
        EXPECT_EQ(p.boxw, zalikpic.w / 2);
        EXPECT_EQ(p.boxh, zalikpic.h / 2);
        EXPECT_EQ(p.images[0].surface, riderinfo[c.record].images[0].surface);
    }
}

TEST_F(PlayerTest, SteeringBetweenTheBounds) {
    struct scase {
        std::set<uint8_t> keys;
        int32_t from;
        int32_t screenx, speed, pose;
    };
    const scase cases[] = {
        {{}, 150, 150, 3, 2},
        {{VK_LEFT}, 150, 147, 3, 1},
        {{VK_LEFT}, 102, 99, 3, 1},
        {{VK_LEFT}, 100, 100, 2, 1},
        {{VK_LEFT}, 99, 99, 2, 1},
        {{VK_RIGHT}, 297, 300, 3, 3},
        {{VK_RIGHT}, 299, 302, 3, 3},
        {{VK_RIGHT}, 300, 300, 4, 3},
        {{VK_LEFT, VK_RIGHT}, 150, 147, 3, 1},   // both held: Left wins
        {{VK_LEFT, VK_RIGHT}, 100, 100, 2, 1},
    };
    for (const scase& c : cases) {
        tPlayer p(riderinfo[1]);
        p.screenx = c.from;
        held = c.keys;
        p.cruise();
        EXPECT_EQ(p.screenx, c.screenx) << c.from;
        EXPECT_EQ(p.speed, c.speed) << c.from;
        EXPECT_EQ(p.pose, c.pose) << c.from;
    }
}

TEST_F(PlayerTest, LeftStopsAtTheFirstStepNotAbove100) {
    tPlayer& p = addrider();
    held = {VK_LEFT};
    for (int i = 0; i < 40; ++i)
        step();
    EXPECT_EQ(p.screenx, 99);
    held = {VK_RIGHT};
    for (int i = 0; i < 80; ++i)
        step();
    EXPECT_EQ(p.screenx, 300);
}

TEST_F(PlayerTest, JumpHeightDependsOnHoldingTheKey) {
    struct jcase {
        bool keepholding;
        uint8_t key;
        int frames;
        int32_t peak;
    };
    const jcase cases[] = {{true, VK_UP, 78, 190}, {false, VK_UP, 49, 110}, {true, VK_CONTROL, 78, 190}};
    for (const jcase& c : cases) {
        objects->clear();
        played.clear();
        tPlayer& p = addrider();
        framecount = 3;  // the jump starts on frame 4
        held = {c.key};
        int frames = 0;
        int32_t peak = 0;
        do {
            step();
            ++frames;
            if (frames == 1) {
                EXPECT_TRUE(p.jumping);
                if (!c.keepholding)
                    held.clear();
            }
            peak = std::max(peak, p.altitude);
            ASSERT_LT(frames, 200);
        } while (p.jumping);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(peak, c.peak);
        EXPECT_EQ(p.altitude, 0);
        EXPECT_EQ(p.y, p.groundy);
        // One jump, one sound.
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].name, "Bonggg.wav");
    }
}

TEST_F(PlayerTest, JumpMovesInItsFirstFrameAndAddsSpeed) {
    tPlayer& p = addrider();
    framecount = 3;
    held = {VK_UP};
    step();
    EXPECT_EQ(p.altitude, 10);
    EXPECT_EQ(p.y, 280 - 10);
    EXPECT_EQ(p.pose, 4);
    EXPECT_EQ(p.velocity, 9);  // frame 4: gravity acted once
    // cruise set 3, the jump adds 1, bonus 0: the world scrolled 4.
    EXPECT_EQ(scrollx, 4);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], (effect{"Bonggg.wav", panof(150)}));
}

TEST_F(PlayerTest, HoldingTheKeyThroughALandingJumpsAgainNextFrame) {
    tPlayer& p = addrider();
    framecount = 3;
    held = {VK_UP};
    do
        step();
    while (p.jumping);
    step();
    EXPECT_TRUE(p.jumping);
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(PlayerTest, TwoSquashablesInOneFrame) {
    // Squash the newer one; the bounce makes the older a plain touch, which hurts unless invulnerable.
    for (int32_t invulnerable : {0, 50}) {
        objects->clear();
        tPlayer& p = addrider();
        p.jumping = true;
        p.velocity = 2;
        p.altitude = 5;
        p.invulnerable = invulnerable;
        p.setpos(400, 275);
        auto older = std::make_unique<tQuorbin>(400, 290);
        auto newer = std::make_unique<tQuorbin>(400, 290);
        tQuorbin& o = *older;
        tQuorbin& n = *newer;
        objects->addfirst(std::move(older));
        objects->addfirst(std::move(newer));
        played.clear();
        p.checkhits();
        EXPECT_FALSE(n.harmful);
        EXPECT_FALSE(n.squashable);
        EXPECT_EQ(n.countdown, 20);
        EXPECT_TRUE(o.harmful);
        EXPECT_TRUE(o.squashable);
        EXPECT_EQ(p.velocity, 10);
        if (invulnerable == 0) {
            EXPECT_EQ(p.health, 3);
            EXPECT_EQ(p.invulnerable, 150);
            ASSERT_EQ(played.size(), 2u);
            EXPECT_EQ(played[1], (effect{"hurt3.wav", panof(p.screenx)}));
        } else {
            EXPECT_EQ(p.health, 4);
            EXPECT_EQ(p.invulnerable, 50);
            ASSERT_EQ(played.size(), 1u);
        }
        EXPECT_EQ(played[0].name, "hurt1.wav");
    }
}

TEST_F(PlayerTest, WhatATouchDoes) {
    // kind: 0 vrell, 1 fan, 2 quorbin, 3 pizza; the rider is in the air unless `jumping` is false.
    struct tcase {
        int kind;
        bool jumping;
        int32_t velocity;
        bool squashed;
        int32_t health;
    };
    const tcase cases[] = {
        {0, true, 0, false, 3},     // not squashable: hurts even from above
        {1, true, -5, false, 3},
        {2, true, 2, true, 4},      // rising at most 2 still squashes
        {2, true, 3, false, 3},     // rising faster hurts
        {2, false, 0, false, 3},    // on the ground it hurts
        {3, true, -1, true, 4},
    };
    for (const tcase& c : cases) {
        objects->clear();
        tPlayer& p = addrider();
        p.jumping = c.jumping;
        p.velocity = c.velocity;
        std::unique_ptr<tobj> o;
        switch (c.kind) {
        case 0: o = std::make_unique<tVrell>(0, 0); break;
        case 1: o = std::make_unique<tFan>(0, 0); break;
        case 2: o = std::make_unique<tQuorbin>(0, 0); break;
        default: o = std::make_unique<tPizza>(0, 0); break;
        }
        tobj& ob = *o;
        p.hitobject(ob);
        EXPECT_EQ(!ob.harmful, c.squashed) << c.kind << " " << c.velocity;
        EXPECT_EQ(p.health, c.health) << c.kind << " " << c.velocity;
        EXPECT_EQ(p.velocity, c.squashed ? p.jumpstrength : c.velocity);
    }
}

TEST_F(PlayerTest, HitsAreTestedWhereTheRiderWasInTheFrameBefore) {
    // The rider moves 3 px a frame; its box reaches 12 px either side of its centre, a vrell's 10.
    // A vrell at 178 touches a rider at 156 but not one at 153, so it is hit in the frame after the
    // rider has arrived at 156.
    tPlayer& p = addrider();
    step();
    ASSERT_EQ(p.x, 153);
    objects->addfirst(std::make_unique<tVrell>(178, 290));
    step();
    ASSERT_EQ(p.x, 156);
    EXPECT_EQ(p.health, 4) << "hit at the position of this frame";
    step();
    EXPECT_EQ(p.health, 3);
}

TEST_F(PlayerTest, SquashedPizzaTouchedAgainDoesNothing) {
    tPlayer& p = addrider();
    tPizza pizza(0, 0);
    pizza.kill();
    played.clear();
    for (bool jumping : {false, true}) {
        p.jumping = jumping;
        p.velocity = 0;
        p.hitobject(pizza);
        EXPECT_EQ(p.health, 4);
        EXPECT_EQ(p.velocity, 0);
        EXPECT_EQ(pizza.countdown, 20);
    }
    EXPECT_TRUE(played.empty());
}

TEST_F(PlayerTest, InvulnerableFor150FramesAndBlinkingOnOddFrames) {
    tPlayer& p = addrider();
    // A vrell that covers the whole world hits the rider whenever it may be hurt.
    auto v = std::make_unique<tVrell>(0, 300);
    v->boxw = v->boxh = 1 << 20;
    tVrell& vr = *v;
    objects->addfirst(std::move(v));
    framecount = 100;
    std::vector<int32_t> hits;
    int32_t health = p.health;
    for (int i = 0; i < 310; ++i) {
        step();
        if (p.health != health) {
            hits.push_back(framecount);
            health = p.health;
        }
    }
    EXPECT_EQ(hits, (std::vector<int32_t>{101, 251, 401}));
    EXPECT_EQ(p.health, 1);

    // Blinking: after a hit in frame N the rider is drawn only on even frames up to N + 149.
    objects->markdead(&vr);
    objects->purge();
    p.invulnerable = 0;
    p.health = 4;
    auto hurt = std::make_unique<tVrell>(0, 0);
    hurt->boxw = hurt->boxh = 1 << 20;
    tVrell& h = *hurt;
    objects->addfirst(std::move(hurt));
    framecount = 1000;
    stepanddraw();  // frame 1001 takes the hit
    objects->markdead(&h);
    objects->purge();
    const int32_t n = framecount;
    EXPECT_EQ(p.invulnerable, 150);
    EXPECT_FALSE(ridershown());  // odd frame of the hit
    for (int i = 1; i < 160; ++i) {
        stepanddraw();
        const bool expected = framecount >= n + 150 || framecount % 2 == 0;
        EXPECT_EQ(ridershown(), expected) << framecount - n;
    }
}

TEST_F(PlayerTest, HealthRunningOutCrashes) {
    tPlayer& p = addrider();
    p.health = 1;
    tVrell v(0, 0);
    p.hitobject(v);
    EXPECT_EQ(p.health, 0);
    EXPECT_TRUE(crashed);
}

TEST_F(PlayerTest, HealthBarMovesOnePixelAFrameToItsMark) {
    // W 103, health 4: a full bar is 103 px, one hit takes W div 4 = 25, leaving 78.
    tPlayer& p = addrider();
    std::vector<int32_t> widths;
    for (int i = 0; i < 110; ++i) {
        blank();
        p.draw();
        widths.push_back(barcolumns(10, damagepic.colour));
    }
    EXPECT_EQ(widths[0], 1);
    EXPECT_EQ(widths[49], 50);
    EXPECT_EQ(widths[102], 103);
    EXPECT_EQ(widths[109], 103);
    p.health = 3;
    blank();
    p.draw();
    EXPECT_EQ(barcolumns(10, damagepic.colour), 102);
    for (int i = 0; i < 40; ++i) {
        blank();
        p.draw();
    }
    EXPECT_EQ(p.barwidth, 78);
    EXPECT_EQ(barcolumns(10, damagepic.colour), 78);
    // The bar's rows: the picture's height from y 10.
    const box b = find(damagepic.colour);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.bottom, 10 + damagepic.h - 1);
}

TEST_F(PlayerTest, ProgressBarWidth) {
    struct pcase {
        int32_t length, scroll, width;
    };
    const pcase cases[] = {
        {10000, 0, 0}, {10000, 1, 1}, {10000, 938, 16}, {10000, 5000, 80}, {10000, 9999, 160},
        {10000, 10000, 160}, {20000, 19999, 160}, {15000, 100, 2},
    };
    tPlayer& p = addrider();
    for (const pcase& c : cases) {
        uselevel(c.length, 130);
        scrollx = c.scroll;
        blank();
        p.draw();
        EXPECT_EQ(barcolumns(470, progresspic.colour), c.width) << c.length << " " << c.scroll;
    }
}

TEST_F(PlayerTest, RiderIsDrawnCentredWithThePictureOfItsPose) {
    struct dcase {
        int32_t pose, frame, picture;
    };
    const dcase cases[] = {{1, 0, 5}, {2, 0, 1}, {2, 32, 2}, {2, 64, 1}, {3, 0, 3}, {3, 24, 4},
                           {3, 48, 3}, {4, 7, 6}, {0, 0, 1}, {9, 0, 1}};
    tPlayer& p = addrider();
    p.y = 250;
    for (const dcase& c : cases) {
        p.pose = c.pose;
        framecount = c.frame;
        blank();
        p.draw();
        const box b = find(static_cast<uint8_t>(zalikpic.colour + c.picture - 1));
        ASSERT_TRUE(b.found) << c.pose << " " << c.frame;
        EXPECT_EQ(b.left, 150 - zalikpic.w / 2);
        EXPECT_EQ(b.top, 250 - zalikpic.h / 2);
    }
}

TEST_F(PlayerTest, EndOfLevelTheRiderRidesOffAndFinishes) {
    uselevel(1000, 130);
    tPlayer& p = addrider();
    scrollx = 1000;
    // Holding Left with bonus 0 on the ground: speed 3 less 3 from steering, the rider stays.
    held = {VK_LEFT};
    step();
    EXPECT_EQ(p.screenx, 150);
    EXPECT_EQ(scrollx, 1000);
    held = {};
    int32_t before = p.screenx;
    while (!finished) {
        before = p.screenx;
        step();
        ASSERT_LT(framecount, 1000);
    }
    EXPECT_LE(before, 640 + p.boxw);
    EXPECT_GT(p.screenx, 640 + p.boxw);
    EXPECT_EQ(scrollx, 1000);
    EXPECT_EQ(p.x, 1000 + p.screenx);
}

TEST_F(PlayerTest, ScrollingAddsSpeedAndBonus) {
    tPlayer& p = addrider(0);  // rider 1: bonus 1
    held = {VK_RIGHT};
    p.screenx = 300;
    step();
    EXPECT_EQ(p.speed, 5);
    EXPECT_EQ(scrollx, 5);
    EXPECT_EQ(p.x, 305);
    // The scroll stops at the level's length, overshooting by the last step.
    uselevel(12, 130);
    step();
    step();
    EXPECT_EQ(scrollx, 15);
    EXPECT_EQ(p.screenx, 300);
    step();
    EXPECT_EQ(scrollx, 15);
    EXPECT_EQ(p.screenx, 305);
}

} // namespace
} // namespace worldtest
