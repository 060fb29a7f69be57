// The presentation clock and the grid of 60 frame slots a second that presents are paced on.
#pragma once

#include <cstdint>

#include "platform/video/videotesting.h"

namespace plat::video {

inline constexpr uint64_t microseconds = 1'000'000;
inline constexpr uint64_t framerate = 60;
inline constexpr uint64_t slotus = microseconds / framerate;  // 16 666 µs, for comparisons only

// The test clock while one is set, otherwise the real one (microseconds since its first use); with
// the loop in the browser's hands, the ahead clock over it.
PresentClock& clock();
void setclock(PresentClock* test);
bool testclockset();
// The browser owns the loop, and a wait must never block it: while this is on, clock() runs ahead to
// any time waited for instead of sleeping (its now() is the later of that time and the real one),
// and the presents that would have waited go to the display's queue (see videosetqueued).
void setahead(bool on);
bool ahead();
// The clock under the ahead clock: the time it really is.
PresentClock& baseclock();
// CPU time of the whole process in microseconds.
uint64_t processcpuus();

// Slot j starts at anchor + j × 1/60 s, computed from j so that no drift builds up. A frame more than
// two slots behind (six in the browser's loop) starts a new grid from now instead of racing through the
// missed slots.
class FrameGrid {
public:
    // The next use starts a new grid.
    void reset() { started_ = false; }
    bool stalled(uint64_t now) const;
    void restart(uint64_t now);
    uint64_t slottime(int64_t j) const { return anchor_ + static_cast<uint64_t>(j) * microseconds / framerate; }
    // The slot for a new game frame, or -1 when the frame is too late for it and is left out (the slot
    // counts as used). On vertical blanks a frame is late once its slot's blank has gone by; on the
    // timer, once a whole slot has.
    int64_t frameslot(uint64_t now, bool onvblank);
    // The slot for a present that shows no new game frame: the next unused one, or the one `now` lies
    // in when that is later (a palette change never needs catching up).
    int64_t paletteslot(uint64_t now);
    // The start of the slot after the last used one, or of the one after `now` when that has gone by.
    uint64_t nextslotstart(uint64_t now);
    // Slot j was presented at `now`. On vertical blanks the grid starts at the blank the first frame
    // landed on.
    void presented(int64_t j, uint64_t now, bool onvblank);

private:
    bool started_ = false;
    uint64_t anchor_ = 0;
    int64_t last_ = -1;  // the slot of the last present (or left-out frame)
};

} // namespace plat::video
