// Presentation's seams for tests and benchmarks: the path in use and forcing one, paths that cannot
// be had, the present log, a test clock, a simulated present cost and refresh rate, and reading back
// what the window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/video.h"

namespace plat {

// Pacing under the dummy driver, which is otherwise unpaced.
void setpacing(bool on);

// How a frame reaches the window. `surface`: our own palette lookup and even-pixel scaling straight
// into the window's pixels (shared memory on X11), no renderer and no GL: what a machine without a
// GPU can afford. `smooth` and `plain`: an SDL renderer (OpenGL where there is one, which gives
// vsync) scaling by a nearest-neighbour integer pre-scale with a smooth final step, or by a plain
// nearest-neighbour stretch. A GL that renders on the CPU (llvmpipe, softpipe, swrast) is known by
// its name and the surface is used at once; any other is judged by what a present costs (its time,
// or the process's CPU time per frame where that is more): once start-up and its background work
// have settled, and after the output size changes, the plain path is timed with vsync off; within
// half a slot the smooth one is tried on top (kept if it fits too), over it the surface (kept only if
// clearly cheaper). While the timer paces, a path whose presents keep costing more than half a slot
// steps down the same way. Under the dummy driver the surface is used unless a path is forced.
enum class PresentPath { smooth, plain, surface };
PresentPath presentpath();
// Tests and benchmarks: use this path and skip the timing (nullopt: choose by cost again).
void forcepresentpath(std::optional<PresentPath> path);
// The smooth path is forced on a software renderer too (tests of that path).
void setsmoothscaling(bool on);
// Tests: time the paths under the dummy driver too (on the test clock, a present hook's time counting
// as the present's cost).
void setpathtiming(bool on);
// Tests: the renderer reports itself as an accelerated GL of this GL_RENDERER name (empty: what the
// renderer really is).
void setreportedgl(const std::string& name);
// Tests: the window has no surface to draw into (as a Wayland window has none), or no renderer can be
// made for it. Asked whenever a presenter is made; the one in use stays.
void setsurfaceunavailable(bool on);
void setrendererunavailable(bool on);
// Tests: how many renderers the open display has made (each one a GL context of its own); 0 while
// none is open.
int32_t renderersmade();

// What the presentation puts in the window for the frame in force, bars and scaling included, as 0x00RRGGBB pixels of
// w × h (tests). Empty when nothing can be read back.
std::vector<uint32_t> readscreen(int32_t& w, int32_t& h);

// The present log, for tests and benchmarks: one record per present with its time on videoclock()
// and the identities of the frame and the palette it showed. Frames are numbered by videopresent
// calls (1, 2, … since the video was opened; a frame that was not presented leaves a gap), palettes
// by changes of the palette in force. A frame/palette pair never appears twice.
//
// When the environment variable DORVEL_PRESENT_LOG names a file at videoopen, every present also
// appends the line "<microseconds since start> <frame id> <palette id> <path>" to it (the clock of
// videoclock(), counting from the process's first use of it; the path as `surface`, `plain` or
// `smooth`). The file is flushed by the first present half a second or more after the last flush,
// and at videoclose. Game frames per second are the growth of the frame id over time.
struct PresentRecord {
    uint64_t us = 0;
    uint64_t frame = 0;
    uint64_t palette = 0;
    PresentPath path{};
};
const char* pathname(PresentPath path);
// Starts (clearing it) or stops the in-memory log.
void setpresentrecording(bool on);
const std::vector<PresentRecord>& presentlog();

// Test hooks. A clock to pace by instead of the real one (null: the real one); waituntil must return
// with now() at or after t.
class PresentClock {
public:
    virtual ~PresentClock() = default;
    virtual uint64_t now() = 0;
    virtual void waituntil(uint64_t t) = 0;
};
void setpresentclock(PresentClock* clock);
// Runs inside every present, after the frame went to the renderer: a simulated cost, or a wait for
// a simulated vertical blank. Null: nothing.
void setpresenthook(std::function<void()> hook);
// Pretends the display refreshes at `hz` with presents on its vertical blank (the hook simulates the
// wait); 0 goes back to what the display reports.
void setrefreshrate(double hz);

} // namespace plat
