// Whole runs on the harness for the recorded-run tests and the benchmark's recording: a run through
// the three levels ridden by the autopilot, and a run played to its end with its picture hashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "shell/screens.h"
#include "world/gamedata.h"

namespace autorun {

// Frames run one pass at a time, each noted with the screen it ran.
class tdriver {
public:
    explicit tdriver(harness::Harness& h) : h_(h) {}
    // One pass; true when it ran a frame.
    bool step();
    void steps(int n);
    // Passes until `pred` holds or the program ends; false when it never held.
    template <class P>
    bool until(P pred, int maxframes) {
        for (int i = 0; i < maxframes && !h_.ended(); ++i) {
            if (pred())
                return true;
            step();
        }
        return pred();
    }
    void click(int32_t x, int32_t y);
    void key(uint16_t vk);
    // The screen each frame ran, frame 1 first.
    const std::vector<tstateproc>& screens() const { return screens_; }
    harness::Harness& h() { return h_; }

private:
    harness::Harness& h_;
    std::vector<tstateproc> screens_;
};

struct tthreelevels {
    std::vector<std::string> titles;  // the title picture of every level started
    bool won = false;                 // the win picture came
    std::vector<tstateproc> screens;  // the screen of every frame
};

// From start-up to the end of the program: the title clicked away, rider `rider` (0 … 2) picked, the
// three levels ridden with Right held and the autopilot on the jump key, the ending clicked away and
// Esc twice to quit.
tthreelevels threelevels(harness::Harness& h, int rider);

struct tplayed {
    int32_t frames = 0;
    std::vector<uint64_t> hashes;    // the picture hash after frames 60, 120, … (not after the last)
    std::vector<tstateproc> screens;
    std::vector<std::string> titles;
};

// Runs a started program until it ends.
tplayed playtoend(harness::Harness& h, int32_t maxframes);

// Centres of riders 1, 2 and 3 on the rider-choice screen.
inline constexpr tpoint riderat[3] = {{100, 220}, {300, 220}, {520, 220}};

} // namespace autorun
