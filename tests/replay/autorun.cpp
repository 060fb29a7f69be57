// Whole runs for the recorded-run tests and the benchmark's recording.
#include "autorun.h"

#include <stdexcept>

#include "autopilot.h"
#include "shell/replay.h"
#include "shell/screens.h"
#include "world/keys.h"
#include "world/level.h"

namespace autorun {

// Wraps the application's idle handler for one harness pass, so that a call to it shows a frame
// ran; the return value and the entry in screens_ both depend on that.
bool tdriver::step() {
    if (h_.ended())
        return false;
    // A pass that ends the program may have run a frame first (the frame closed it) or not (the
    // window was closed): the idle handler tells.
    const tstateproc running = state;
    plat::Application& app = plat::application();
    bool ran = false;
    auto idle = app.onidle;
    app.onidle = [&ran, idle](bool& done) {
        ran = true;
        if (idle)
            idle(done);
    };
    h_.pass();
    if (!h_.ended())
        app.onidle = idle;
    // The screen saved before the pass is noted, since the frame itself may have moved `state` on.
    if (ran)
        screens_.push_back(running);
    return ran;
}

void tdriver::steps(int n) {
    for (int i = 0; i < n && !h_.ended(); ++i)
        step();
}

// The button is released only after the pass, so the frame run in between has it held.
void tdriver::click(int32_t x, int32_t y) {
    h_.move(x, y);
    h_.mousedown();
    step();
    h_.mouseup();
}

void tdriver::key(uint16_t vk) {
    h_.keydown(vk);
    step();
    h_.keyup(vk);
}

tthreelevels threelevels(harness::Harness& h, int rider) {
    tthreelevels r;
    tdriver d(h);
    h.start();
    if (!d.until([] { return state == title; }, 200))
        throw std::runtime_error("autorun: the title never came");
    d.click(10, 10);
    if (!d.until([] { return state == choice; }, 20))
        throw std::runtime_error("autorun: the rider choice never came");
    d.steps(30);
    d.click(riderat[rider].x, riderat[rider].y);
    h.keydown(VK_RIGHT);
    bool up = false;
    // The loop also stops on the rider choice, where a run that is not won comes back to, so the
    // click's own pass must already have left that screen.
    for (int i = 0; i < 60000 && state != ending && state != choice && !h.ended(); ++i) {
        if (state == levelstart)
            r.titles.push_back(level.titlepic);
        const bool want = state == levelrun && autopilot::wantjump();
        // Key events go out only when the wish changes: a jump wanted for ten frames is one press
        // and one release. Outside a running level the wish is false, which lets the key go.
        if (want != up) {
            if (want)
                h.keydown(VK_UP);
            else
                h.keyup(VK_UP);
            up = want;
        }
        d.step();
    }
    if (up)
        h.keyup(VK_UP);
    h.keyup(VK_RIGHT);
    // Read before the ending is clicked away, which changes `state`.
    r.won = state == ending;
    if (r.won) {
        d.steps(20);
        d.click(320, 240);
    }
    if (!d.until([] { return state == choice; }, 20))
        throw std::runtime_error("autorun: the rider choice never came back");
    d.key(VK_ESCAPE);
    if (!d.until([] { return state == quitscreen; }, 20))
        throw std::runtime_error("autorun: the quit confirmation never came");
    d.steps(10);
    h.keydown(VK_ESCAPE);
    d.steps(2);
    h.keyup(VK_ESCAPE);
    if (!h.ended())
        throw std::runtime_error("autorun: the program did not end");
    r.screens = d.screens();
    return r;
}

// `maxframes` limits passes, including those that run no frame, while the hash interval counts
// only frames that ran.
tplayed playtoend(harness::Harness& h, int32_t maxframes) {
    tplayed p;
    tdriver d(h);
    for (int32_t i = 0; i < maxframes && !h.ended(); ++i) {
        if (state == levelstart)
            p.titles.push_back(level.titlepic);
        if (d.step()) {
            ++p.frames;
            // A run of 130 frames gives two hashes, after 60 and 120; if frame 120 ends the
            // program, only the first is taken.
            if (p.frames % 60 == 0 && !h.ended())
                p.hashes.push_back(replay::picturehash());
        }
    }
    p.screens = d.screens();
    return p;
}

} // namespace autorun
