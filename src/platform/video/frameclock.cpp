// The presentation clock, real or under test, and the 60-a-second grid of frame slots.
#include "platform/video/frameclock.h"
#include "platform/video/videotesting.h"

#include "platform/core/cputime.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat::video {

namespace {

// A frame this far behind its slot starts a new grid: more than two whole frames. In the browser's
// loop more than six (100 ms): its animation frames may come as seldom as 30 a second, and one of
// them late on a busy machine; shorter gaps are made up by running the frames owed.
constexpr uint64_t stallus = 2 * microseconds / framerate;
constexpr uint64_t browserstallus = 6 * microseconds / framerate;

class RealClock final : public PresentClock {
public:
    uint64_t now() override {
        const uint64_t c = SDL_GetPerformanceCounter();
        return static_cast<uint64_t>(static_cast<unsigned __int128>(c - epoch_) * microseconds / freq_);
    }
    // Sleeps: waking a few tens of microseconds late is nothing against a 16.7 ms slot, and spinning
    // for the last stretch would cost a share of a core for no visible gain.
    void waituntil(uint64_t t) override {
        for (uint64_t n = now(); n < t; n = now())
            std::this_thread::sleep_for(std::chrono::microseconds(t - n));
    }

private:
    uint64_t freq_ = SDL_GetPerformanceFrequency();
    uint64_t epoch_ = SDL_GetPerformanceCounter();
};

PresentClock* testclock = nullptr;

// Time as the game sees it when nothing may block: waiting for t only moves the clock to t.
class AheadClock final : public PresentClock {
public:
    uint64_t now() override { return std::max(baseclock().now(), reached_); }
    void waituntil(uint64_t t) override { reached_ = std::max(reached_, t); }
    void reset() { reached_ = 0; }

private:
    uint64_t reached_ = 0;
};

AheadClock aheadclock;
bool aheadon = false;

} // namespace

PresentClock& baseclock() {
    static RealClock real;
    return testclock != nullptr ? *testclock : real;
}

PresentClock& clock() {
    if (aheadon)
        return aheadclock;
    return baseclock();
}

void setahead(bool on) {
    aheadon = on;
    aheadclock.reset();
}

bool ahead() { return aheadon; }

void setclock(PresentClock* test) {
    testclock = test;
    aheadclock.reset();
}

bool testclockset() { return testclock != nullptr; }

uint64_t processcpuus() { return cpuus(); }

bool FrameGrid::stalled(uint64_t now) const {
    return !started_ || now > slottime(last_ + 1) + (aheadon ? browserstallus : stallus);
}

void FrameGrid::restart(uint64_t now) {
    started_ = true;
    anchor_ = now;
    last_ = -1;
}

int64_t FrameGrid::frameslot(uint64_t now, bool onvblank) {
    if (stalled(now)) {
        restart(now);
        return 0;
    }
    const int64_t j = last_ + 1;
    const uint64_t due = slottime(j);
    if (onvblank ? now > due : now >= due + slotus) {
        last_ = j;
        return -1;
    }
    return j;
}

int64_t FrameGrid::paletteslot(uint64_t now) {
    if (stalled(now))
        restart(now);
    int64_t j = last_ + 1;
    if (now > slottime(j))
        j = std::max<int64_t>(j, static_cast<int64_t>((now - anchor_) * framerate / microseconds));
    return j;
}

uint64_t FrameGrid::nextslotstart(uint64_t now) {
    if (stalled(now))
        return now + slotus;
    if (now < slottime(last_ + 1))
        return slottime(last_ + 1);
    return slottime(static_cast<int64_t>((now - anchor_) * framerate / microseconds) + 1);
}

void FrameGrid::presented(int64_t j, uint64_t now, bool onvblank) {
    const bool first = last_ < 0;
    last_ = j;
    if (first && onvblank) {
        anchor_ = now;
        last_ = 0;
    }
}

} // namespace plat::video
