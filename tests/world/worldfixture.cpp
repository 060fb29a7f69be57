// The world tests' fixture: picture slots, object list and the world's hooks, reset for every test.
#include "worldfixture.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "display/blit.h"
#include "display/palette.h"
#include "evenpixels.h"
#include "platform/video/videotesting.h"
#include "platform/video/window.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/seams.h"

namespace worldtest {

// These are static so that the captureless lambdas SetUp installs as hooks can reach them without
// a fixture object. They outlive a single test, so SetUp has to reset each one.
std::set<uint8_t> WorldTest::held;
std::function<int32_t(int32_t)> WorldTest::randomrule;
std::vector<int32_t> WorldTest::randomasks;
std::vector<effect> WorldTest::played;

namespace {
void fillone(TSprite& s, int32_t w, int32_t h, uint8_t colour) {
    createsprite(s, w, h, false);
    clearsprite(s, colour);
}

// A sprite picture: one colour with its corners cut off in colour 0, the transparent colour, as drawn
// sprites have round their shapes. The cut corners leave the picture's bounds where they were.
void fillsprite(TSprite& s, int32_t w, int32_t h, uint8_t colour) {
    fillone(s, w, h, colour);
    // dx and dy point inwards, so each corner loses three pixels: in a 40 × 60 picture the top
    // right one clears (39,0), (38,0) and (39,1). A picture needs at least 5 pixels each way, or
    // an edge row or column would be cleared completely and the bounds would shrink.
    for (const auto& [cx, cy] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        const int32_t dx = cx == 0 ? 1 : -1, dy = cy == 0 ? 1 : -1;
        s.surface->row(cy)[cx] = 0;
        s.surface->row(cy)[cx + dx] = 0;
        s.surface->row(cy + dy)[cx] = 0;
    }
}

// Each picture gets its own colour, so a test can tell from the back buffer which one was drawn:
// the fourth picture of a set based on 110 is filled with 113.
void filllist(std::span<TSprite> set, testpic p) {
    for (size_t i = 0; i < set.size(); ++i)
        fillsprite(set[i], p.w, p.h, static_cast<uint8_t>(p.colour + i));
}
} // namespace

void WorldTest::fill(TSprite& s, int32_t w, int32_t h, uint8_t colour) { fillone(s, w, h, colour); }

void WorldTest::SetUp() {
    held.clear();
    randomasks.clear();
    played.clear();
    randomrule = [](int32_t n) { return n - 1; };
    worldio::keyheld = [](uint8_t vk) { return held.count(vk) > 0; };
    // The range is recorded before the rule runs, and the rule is looked up at each draw, so a
    // test may replace randomrule midway without losing the record.
    worldio::random = [](int32_t n) {
        randomasks.push_back(n);
        return randomrule(n);
    };
    worldio::play = [](const std::string& name, int32_t pan) { played.push_back({name, pan}); };

    createsprite(backbuffer, 640, 480, false);
    clearsprite(backbuffer, 0);
    // Riders 0 and 2 get the same colours, so find cannot tell those two apart; only rider 1
    // stands out.
    filllist(riderinfo[0].images, riderpic);
    filllist(riderinfo[1].images, zalikpic);
    filllist(riderinfo[2].images, riderpic);
    filllist(vrellimages, vrellpic);
    filllist(fanimages, fanpic);
    filllist(quorbinimages, quorbinpic);
    filllist(trashimages, trashpic);
    filllist(papaimages, papapic);
    fill(damagebar, damagepic.w, damagepic.h, damagepic.colour);
    fill(progressbar, progresspic.w, progresspic.h, progresspic.colour);

    secretmode = false;
    framecount = 0;
    scrollx = 0;
    lastspawn = 0;
    crashed = false;
    finished = false;
    uselevel(10000, 130);
    objects = std::make_unique<tobjlist>();
}

void WorldTest::TearDown() {
    closedisplay();
    objects.reset();
    worldio::restoredefaults();
}

// One box spans every pixel of the colour, so two objects drawn in the same colour come back as a
// single box around both.
box WorldTest::find(uint8_t colour) {
    box b;
    const plat::Surface& s = *backbuffer.surface;
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            if (s.row(y)[x] == colour) {
                if (!b.found) {
                    b = {true, x, y, x, y};
                } else {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
            }
    return b;
}

void WorldTest::opendisplay() {
    // The window is made on the first call and kept for later tests, and so is a null result. The
    // driver variable must be set before SDL starts, because SDL reads it then.
    static plat::Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        return plat::sdlstart() ? plat::createwindow("world test", true, 640, 480) : nullptr;
    }();
    ASSERT_NE(window, nullptr) << "the dummy video driver is not available";
    ASSERT_TRUE(initdisplay(window, 640, 480, 8, 1, true));
    // Red alone makes each entry unique; blue wraps at 256. Index 100 becomes red 100, green 155,
    // blue 44.
    for (size_t i = 0; i < savedpalette.size(); ++i)
        savedpalette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    setpalette(savedpalette);
}

namespace {
uint32_t rgbof(const plat::PaletteEntry& e) { return uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue; }

// If several entries share a colour, the lowest index wins.
int32_t indexof(uint32_t rgb) {
    for (size_t i = 0; i < shownpalette.size(); ++i)
        if (rgbof(shownpalette[i]) == rgb)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

int32_t WorldTest::shown(int32_t x, int32_t y) {
    const std::vector<uint32_t>& f = plat::lastframe();
    // Frames are stored row by row, 640 pixels each, so (10, 2) is element 1290. x must stay
    // within 0 to 639, or it would land in another row.
    const size_t at = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
    return at < f.size() ? indexof(f[at]) : -1;
}

box WorldTest::findshown(uint8_t colour) {
    box b;
    const std::vector<uint32_t>& f = plat::lastframe();
    const uint32_t rgb = rgbof(shownpalette[colour]);
    for (size_t at = 0; at < f.size(); ++at) {
        if (f[at] != rgb)
            continue;
        const auto x = static_cast<int32_t>(at % 640), y = static_cast<int32_t>(at / 640);
        if (!b.found) {
            b = {true, x, y, x, y};
        } else {
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            // top needs no update: the scan runs downwards, so the first match already lies in the
            // highest row.
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

bool WorldTest::windowshowsframe(std::string& why) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> screen = plat::readscreen(w, h);
    return evenpixels::showsframe(screen, w, h, plat::lastframe(), why);
}

void WorldTest::blank() { clearsprite(backbuffer, 0); }

uint8_t WorldTest::pixel(int32_t x, int32_t y) { return backbuffer.surface->row(y)[x]; }

// Only the level is replaced; scrollx stays, so a test can change the length in the middle of a
// ride.
void WorldTest::uselevel(int32_t length, int32_t rarity) {
    level = tLevelInfo{"level1.pcx", "wall.pcx", length, rarity, nullptr};
}

void WorldTest::step() {
    // The counter goes up before the objects move, so a test that sets framecount to 3 sees its
    // first step run as frame 4.
    ++framecount;
    objects->calcall();
    objects->purge();
}

void WorldTest::stepanddraw() {
    step();
    // Blanking removes the previous frame's pixels, which find would otherwise count as part of
    // this one.
    blank();
    objects->drawall();
}

} // namespace worldtest
