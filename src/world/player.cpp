// The rider: steering, jumping, scrolling the world, hits and squashes, and its two bars.
#include "world/player.h"

#include "display/blit.h"
#include "sound/sound.h"
#include "world/keys.h"
#include "world/level.h"
#include "world/obstacles.h"
#include "world/seams.h"

namespace {
constexpr int32_t leftbound = 100;
constexpr int32_t rightbound = 300;
constexpr int32_t steer = 3;
constexpr int32_t hitgrace = 150;  // frames without harm after a hit
constexpr int32_t progresswidth = 160;

bool jumpkey() { return worldio::keyheld(VK_CONTROL) || worldio::keyheld(VK_UP); }
} // namespace

tPlayer::tPlayer(const tPlayerInfo& info) {
    images = info.images;
    groundy = (secretmode && info.bonus == 1) ? raisedgroundline : groundline;
    maxhealth = info.health;
    jumpstrength = info.jumpstrength;
    bonus = info.bonus;
    x = 0;
    y = groundy;
    speed = 2;
    screenx = 150;
    invulnerable = 0;
    health = maxhealth;
    barwidth = 0;
    // Every rider collides with the box of the middle rider's first picture, halved.
    const TSprite& boxpic = riderinfo[1].images[0];
    boxw = boxpic.width / 2;
    boxh = boxpic.height / 2;
    move = &tPlayer::cruise;
    jumping = false;
}

void tPlayer::cruise() {
    speed = 3;
    pose = 2;
    if (worldio::keyheld(VK_LEFT)) {
        if (screenx > leftbound)
            screenx -= steer;
        else
            speed = 2;
        pose = 1;
    } else if (worldio::keyheld(VK_RIGHT)) {
        if (screenx < rightbound)
            screenx += steer;
        else
            speed = 4;
        pose = 3;
    }
}

void tPlayer::jump() {
    pose = 4;
    altitude += velocity;
    // Gravity follows the global four-frame rhythm; rising without the key held pulls twice as hard.
    if (framecount % 4 == 0) {
        velocity -= 1;
        if (!jumpkey() && velocity >= 0)
            velocity -= 1;
    }
    if (altitude <= 0) {
        move = &tPlayer::cruise;
        jumping = false;
        altitude = 0;
    }
    speed += 1;
}

void tPlayer::calc() {
    if (jumpkey() && !jumping) {
        altitude = 0;
        velocity = jumpstrength;
        move = &tPlayer::jump;
        jumping = true;
        worldio::play("Bonggg.wav", panof(screenx));
    }
    cruise();
    if (jumping)
        (this->*move)();
    if (invulnerable > 0)
        invulnerable -= 1;
    checkhits();
    if (speed > 1)
        speed += bonus;
    if (scrollx < level.length)
        scrollx += speed;
    else
        screenx += speed;
    if (screenx > 640 + boxw)
        finished = true;
    x = scrollx + screenx;
    y = groundy - altitude;
}

void tPlayer::checkhits() {
    for (tobj* o = objects->firstobj(); o; o = objects->nextobj())
        if (o != this && o->collides(*this))
            hitobject(*o);
}

void tPlayer::hitobject(tobj& o) {
    if (o.squashable && jumping && velocity <= 2) {
        if (auto* q = dynamic_cast<tQuorbin*>(&o))
            q->kill();
        else if (auto* t = dynamic_cast<tTrash*>(&o))
            t->kill();
        else if (auto* p = dynamic_cast<tPizza*>(&o))
            p->kill();
        velocity = jumpstrength;
    } else if (invulnerable == 0 && o.harmful) {
        worldio::play("hurt3.wav", panof(screenx));
        invulnerable = hitgrace;
        health -= 1;
    }
    if (health <= 0)
        crashed = true;
}

void tPlayer::draw() {
    int32_t p = 1;
    switch (pose) {
    case 1: p = 5; break;
    case 2: p = 1 + (framecount / 32) % 2; break;
    case 3: p = 3 + (framecount / 24) % 2; break;
    case 4: p = 6; break;
    default: p = 1; break;
    }
    // Blink while invulnerable: hidden on odd frames.
    if (!(invulnerable > 0 && framecount % 2 != 0))
        drawsprite(backbuffer, screenx, y, images[p - 1], true, 1);

    // Health bar: moves one pixel a frame towards its mark.
    const int32_t w = damagebar.width;
    const int32_t m = maxhealth;
    // A rider record without health would divide by zero: its bar simply stays empty.
    const int32_t target = m > 0 ? w - (w / m) * (m - health) : 0;
    if (target > barwidth)
        barwidth += 1;
    else if (barwidth > target)
        barwidth -= 1;
    drawspritepart(backbuffer, 10, 10, damagebar, plat::Rect{0, 0, barwidth, damagebar.height}, false, 0);

    // Progress bar: 0 px at the start of the level, 160 px once the scroll has reached its length.
    // A level without length would divide by zero: it counts as already ridden.
    const int64_t len = level.length;
    const auto width = len > 0 ? static_cast<int32_t>(progresswidth + (static_cast<int64_t>(scrollx) - len) *
                                                                           progresswidth / len)
                               : progresswidth;
    drawspritepart(backbuffer, 470, 10, progressbar, plat::Rect{0, 0, width, progressbar.height}, false, 0);
}
