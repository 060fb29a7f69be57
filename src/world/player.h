// tPlayer: the rider the user steers, with its jump, collisions and the health and progress bars.
#pragma once

#include <cstdint>

#include "world/gamedata.h"
#include "world/objects.h"

class tPlayer : public tobj {
public:
    explicit tPlayer(const tPlayerInfo& info);

    void calc() override;
    void draw() override;
    void cruise();
    void jump();
    void checkhits();
    void hitobject(tobj& o);

    tPlayerImage images;
    int32_t speed = 0;
    int32_t screenx = 0;
    int32_t pose = 0;
    int32_t altitude = 0;
    int32_t velocity = 0;
    int32_t jumpstrength = 0;
    int32_t groundy = 0;
    int32_t bonus = 0;
    int32_t invulnerable = 0;
    int32_t health = 0;
    int32_t maxhealth = 0;
    int32_t barwidth = 0;
    bool jumping = false;
    void (tPlayer::*move)() = nullptr;  // cruise on the ground, jump in the air
};

// Ground lines of the rider's centre: the usual one, and the raised one of the hidden mode's rider.
constexpr int32_t groundline = 280;
constexpr int32_t raisedgroundline = 260;
