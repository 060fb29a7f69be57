// The five obstacles: creation, per-frame update, squashing, drawing and leaving off the left edge.
#include "world/obstacles.h"

#include <algorithm>
#include <span>

#include "display/blit.h"
#include "sound/sound.h"
#include "world/gamedata.h"
#include "world/level.h"
#include "world/seams.h"

namespace {
constexpr int32_t screenwidth = 640;
constexpr int32_t squashframes = 20;
constexpr int32_t throwdrop = 80;   // a pizza starts this far above its thrower's box centre
constexpr int32_t trashlift = 100;  // a trash is drawn this far above its box centre
constexpr int32_t pizzaspeed = 3;

// W and H of an obstacle are those of picture 1 of its set.
int32_t picw(std::span<const TSprite> set) { return set[0].width; }
int32_t pich(std::span<const TSprite> set) { return set[0].height; }

int32_t screenof(const tobj& o) { return o.x - scrollx; }
bool visible(int32_t sx, int32_t w) { return -w <= sx && sx <= screenwidth + w; }
bool offleft(int32_t sx, int32_t w) { return sx < -w; }

void drawat(TSprite& pic, int32_t sx, int32_t y) { drawsprite(backbuffer, sx, y, pic, true, 1); }

// The box of an unsquashed quorbin or trash: 8 pixels narrower than its picture, but never negative.
int32_t narrowed(std::span<const TSprite> set) { return std::max(0, picw(set) - 8); }

// An obstacle whose picture is missing is never seen, so it must not be felt either: it is neither
// harmful nor squashable and takes no part in collisions, though it moves and leaves as usual.
void unseenisinert(tobj& o, std::span<const TSprite> set) {
    if (picw(set) <= 0 || pich(set) <= 0)
        o.squashable = o.harmful = false;
}
} // namespace

// --- tVrell -------------------------------------------------------------------------------------

tVrell::tVrell(int32_t nx, int32_t ny) {
    squashable = false;
    harmful = true;
    x = nx;
    y = ny;
    boxw = picw(vrellimages) / 2;
    boxh = pich(vrellimages) / 2;
    unseenisinert(*this, vrellimages);
}

void tVrell::draw() {
    const int32_t sx = screenof(*this), w = picw(vrellimages);
    if (visible(sx, w))
        drawat(vrellimages[(framecount / 32) % 2], sx, y);
    if (offleft(sx, w))
        objects->markdead(this);
}

// --- tFan ---------------------------------------------------------------------------------------

tFan::tFan(int32_t nx, int32_t ny) {
    squashable = false;
    harmful = true;
    x = nx;
    y = ny;
    boxw = picw(fanimages) / 2;
    boxh = pich(fanimages);
    unseenisinert(*this, fanimages);
}

void tFan::draw() {
    const int32_t sx = screenof(*this), w = picw(fanimages);
    if (visible(sx, w))
        drawat(fanimages[(framecount / 32) % 3], sx, y);
    if (offleft(sx, w))
        objects->markdead(this);
}

// --- tQuorbin -----------------------------------------------------------------------------------

tQuorbin::tQuorbin(int32_t nx, int32_t ny) {
    squashable = true;
    harmful = true;
    x = nx;
    y = ny;
    boxw = picw(quorbinimages);
    boxh = pich(quorbinimages);
    unseenisinert(*this, quorbinimages);
}

void tQuorbin::calc() {
    if (harmful) {
        boxw = narrowed(quorbinimages);
        boxh = pich(quorbinimages);
    } else {
        boxw = boxh = 0;
    }
    if (countdown > 0)
        countdown -= 1;
    if (offleft(screenof(*this), picw(quorbinimages)))
        objects->markdead(this);
}

void tQuorbin::kill() {
    worldio::play("hurt1.wav", panof(screenof(*this) + 50));
    squashable = false;
    harmful = false;
    countdown = squashframes;
}

void tQuorbin::draw() {
    const int32_t sx = screenof(*this);
    if (!visible(sx, picw(quorbinimages)))
        return;
    if (harmful)
        drawat(quorbinimages[(framecount / 32) % 3], sx, y);
    else  // sinks 60 px over the squash frames, then lies there
        drawat(quorbinimages[countdown > 0 ? 3 : 4], sx, y + 60 - 3 * countdown);
}

// --- tTrash -------------------------------------------------------------------------------------

tTrash::tTrash(int32_t nx, int32_t ny) {
    squashable = true;
    harmful = true;
    x = nx;
    y = ny;
    boxw = picw(trashimages) / 3;
    boxh = pich(trashimages) / 3;
    pic = 1;
    unseenisinert(*this, trashimages);
}

void tTrash::calc() {
    // One step every 12 frames through pictures 1, 2, 3, 4, 1, 1, 1, 1; a pizza flies on reaching 4.
    if (framecount % 12 == 0 && harmful) {
        step = (step + 1) % 8;
        pic = (step >= 1 && step <= 4) ? step : 1;
        if (pic == 4)
            objects->addfirst(std::make_unique<tPizza>(x, y - throwdrop));
    }
    if (harmful) {
        boxw = narrowed(trashimages);
        boxh = pich(trashimages);
    } else {
        boxw = boxh = 0;
    }
    if (countdown > 0)
        countdown -= 1;
    if (offleft(screenof(*this), picw(trashimages)))
        objects->markdead(this);
}

void tTrash::kill() {
    worldio::play("hurt1.wav", panof(screenof(*this) + 50));
    harmful = false;
    countdown = squashframes;
    squashable = false;
}

void tTrash::draw() {
    const int32_t sx = screenof(*this);
    if (!visible(sx, picw(trashimages)))
        return;
    if (harmful)
        drawat(trashimages[pic - 1], sx, y - trashlift);
    else  // sinks from 100 px above the box centre down to it
        drawat(trashimages[countdown > 0 ? 4 : 5], sx, y - 5 * countdown);
}

// --- tPizza -------------------------------------------------------------------------------------

tPizza::tPizza(int32_t nx, int32_t ny) {
    squashable = true;
    harmful = true;
    x = nx;
    y = ny;
    boxw = picw(papaimages);
    boxh = pich(papaimages);
    unseenisinert(*this, papaimages);
}

void tPizza::calc() {
    if (harmful)
        x -= pizzaspeed;
    else if (countdown > 0)
        countdown -= 1;
}

void tPizza::kill() {
    harmful = false;
    squashable = false;
    countdown = squashframes;
}

void tPizza::draw() {
    const int32_t sx = screenof(*this), w = picw(papaimages);
    if (visible(sx, w)) {
        TSprite& p = papaimages[(framecount / 8) % 4];
        if (harmful)
            drawat(p, sx, y);
        else  // falls 80 px over the squash frames, still spinning
            drawat(p, sx, y + 80 - 4 * countdown);
    }
    if (offleft(sx, w))
        objects->markdead(this);
}
