// The autopilot's look-ahead: a copy of the rider's and the obstacles' rules of motion, run forward
// for each candidate key plan; it picks the plan that keeps the rider unhurt the longest.
#include "autopilot.h"

#include <algorithm>

#include "world/gamedata.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"

namespace autopilot {
namespace {

struct ghost {
    int32_t x, y, boxw, boxh;
    bool harmful, squashable;
    bool trash = false, pizza = false, quorbin = false;
    int32_t step = 0;
};

struct rider {
    int32_t screenx, altitude, velocity, speed, invulnerable, scroll;
    int32_t x, y;
    bool jumping;
};

bool overlaps(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    const int32_t h = aw / 2, v = ah / 2, oh = bw / 2, ov = bh / 2;
    return bx - oh <= ax + h && bx + oh >= ax - h && by - ov <= ay + v && by + ov >= ay - v;
}

const tPlayer* player() {
    if (!objects || !objects->tail)
        return nullptr;
    return dynamic_cast<const tPlayer*>(objects->tail->obj.get());
}

std::vector<ghost> obstacles() {
    std::vector<ghost> out;
    for (tobjnode* n = objects->head; n; n = n->next) {
        tobj* o = n->obj.get();
        ghost g{o->x, o->y, o->boxw, o->boxh, o->harmful, o->squashable};
        if (auto* t = dynamic_cast<tTrash*>(o)) {
            g.trash = true;
            g.step = t->step;
        } else if (dynamic_cast<tPizza*>(o)) {
            g.pizza = true;
        } else if (dynamic_cast<tQuorbin*>(o)) {
            g.quorbin = true;
        } else if (dynamic_cast<tPlayer*>(o)) {
            continue;
        }
        out.push_back(g);
    }
    return out;
}

// Runs the world forward with the jump key let go for `delay` frames and then held for `hold` frames,
// Right held throughout. Returns the first frame in which the rider is hurt, or 0.
int32_t simulate(const tPlayer& p, std::vector<ghost> obs, int32_t delay, int32_t hold) {
    rider r{p.screenx, p.altitude, p.velocity, p.speed, p.invulnerable, scrollx, p.x, p.y, p.jumping};
    const int32_t qw = std::max(0, quorbinimages[0].width - 8), qh = quorbinimages[0].height;
    const int32_t tw = std::max(0, trashimages[0].width - 8), th = trashimages[0].height;
    const int32_t pw = papaimages[0].width, ph = papaimages[0].height;
    for (int32_t f = 1; f <= horizon; ++f) {
        const int32_t fc = framecount + f;
        const bool key = f > delay && f <= delay + hold;
        // Obstacles first, as the list runs them: pizzas fly, trash throws and boxes follow the squash.
        std::vector<ghost> thrown;
        for (ghost& g : obs) {
            if (g.pizza && g.harmful)
                g.x -= 3;
            if (g.trash && g.harmful && fc % 12 == 0) {
                g.step = (g.step + 1) % 8;
                if (g.step == 4)
                    thrown.push_back({g.x, g.y - 80, pw, ph, true, true, false, true, false});
            }
            if (g.trash) {
                g.boxw = g.harmful ? tw : 0;
                g.boxh = g.harmful ? th : 0;
            } else if (g.quorbin) {
                g.boxw = g.harmful ? qw : 0;
                g.boxh = g.harmful ? qh : 0;
            }
        }
        // Each throw goes in front of the list, so the last one thrown is visited first.
        obs.insert(obs.begin(), thrown.rbegin(), thrown.rend());
        // The rider.
        if (key && !r.jumping) {
            r.altitude = 0;
            r.velocity = p.jumpstrength;
            r.jumping = true;
        }
        r.speed = 3;
        if (r.screenx < 300)
            r.screenx += 3;
        else
            r.speed = 4;
        if (r.jumping) {
            r.altitude += r.velocity;
            if (fc % 4 == 0) {
                r.velocity -= 1;
                if (!key && r.velocity >= 0)
                    r.velocity -= 1;
            }
            if (r.altitude <= 0) {
                r.jumping = false;
                r.altitude = 0;
            }
            r.speed += 1;
        }
        if (r.invulnerable > 0)
            r.invulnerable -= 1;
        for (ghost& g : obs) {
            if (!overlaps(g.x, g.y, g.boxw, g.boxh, r.x, r.y, p.boxw, p.boxh))
                continue;
            if (g.squashable && r.jumping && r.velocity <= 2) {
                g.squashable = g.harmful = false;
                r.velocity = p.jumpstrength;
            } else if (r.invulnerable == 0 && g.harmful) {
                return f;
            }
        }
        if (r.speed > 1)
            r.speed += p.bonus;
        if (r.scroll < level.length)
            r.scroll += r.speed;
        else
            r.screenx += r.speed;
        r.x = r.scroll + r.screenx;
        r.y = p.groundy - r.altitude;
    }
    return 0;
}

// Key plans tried each frame: wait this many frames, then hold the key this long.
constexpr int32_t delays[] = {0, 1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24, 28, 32, 36, 40, 45, 50, 56, 62};
constexpr int32_t holds[] = {1, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, horizon};

} // namespace

bool wantjump() {
    const tPlayer* p = player();
    if (!p)
        return false;
    const std::vector<ghost> obs = obstacles();
    // The plan that keeps the rider unhurt longest; among equals, one that leaves the key up now.
    // Plans are tried again every frame, so waiting is only chosen while a later press still works.
    auto score = [](int32_t hurt) { return hurt == 0 ? horizon + 1 : hurt; };
    int32_t best = score(simulate(*p, obs, horizon, 0));  // never pressing
    bool pressnow = false;
    for (int32_t delay : delays)
        for (int32_t hold : holds) {
            const int32_t s = score(simulate(*p, obs, delay, hold));
            if (s > best || (s == best && pressnow && delay > 0)) {
                best = s;
                pressnow = delay == 0;
            }
        }
    return pressnow;
}

} // namespace autopilot
