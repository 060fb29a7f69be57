// Presentation of 8-bit frames in the main window: palette conversion, letterboxed scaling, a drawing
// path the machine can afford, and a steady 60 frames a second with palette changes on their own frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

struct Window;

// Sets up presentation of frames of width × height in the window. Any window or screen shape shows
// the whole frame, centred, at its own aspect with black bars: the shape the display server gives
// the window, whatever was asked for.
bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen);
void videoclose();
bool videoisopen();

// Pacing. The game's speed is one step per frame, so frames go out on a grid of 60 slots a second
// whatever the display's refresh rate; a paced call waits for its slot. With vsync (the default,
// where the display's refresh rate is known) each present also lands on a vertical blank; elsewhere
// the timer alone paces. A frame that comes more than a whole slot late (a vertical blank already
// missed, with vsync) is not presented, so the game keeps its speed on a slow machine; a stall of
// more than two slots starts a new grid from now instead of racing through the missed slots.
// Under the dummy driver nothing is paced unless setpacing(true).

// A new frame, shown in `palette` (the one in force) in the frame's own slot. Its frame and palette
// identities go to the present log.
void videopresent(const Surface& frame, const PaletteEntries& palette);
// A new palette for the frame on screen. It is not shown at once: when a palette change reaches
// the screen is ours to choose, as long as the next frame presented shows it. A flip that follows
// in the same slot shows it with its own new frame (never the old frame in the new colours); a
// change that no flip follows is presented by itself in the next slot (videoidle, the next palette
// change, or videopalettedue).
void videopalette(const PaletteEntries& palette);
// For runs of palette changes (fades): the palette given last is due on screen from `due` and is
// superseded at `next`, both read on videoclock(). It is presented at the first slot by which it is
// due unless the next one is due by then too (an overdue step is skipped); `next` 0 marks the last
// of the run, which is always shown. Returns at once when unpaced.
void videopalettedue(uint64_t due, uint64_t next);
// The presentation clock in microseconds (the test clock while one is set).
uint64_t videoclock();
// The message loop is about to sleep: a palette change still waiting goes out in its slot.
void videoidle();
void setpacing(bool on);
// Time demos: nothing is paced, not even in a real window, and presents do not wait for a vertical
// blank; every frame goes out as soon as it is made.
void setfreerun(bool on);
// Whether presents wait for the display's vertical blank (the default) or only for our own timer.
void setvsync(bool on);
bool vsyncwanted();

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

// Where the frame lands in an output of outw × outh pixels: the largest rectangle of the frame's
// aspect that fits, centred, the rest left as black bars.
struct Viewport {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport fitviewport(int32_t outw, int32_t outh, int32_t framew, int32_t frameh);

// How the frame fills the output. `sharp` (the default): the largest rectangle that fits, every
// frame pixel covering the same area with a blend only at the edges between frame pixels. `pixel`:
// the same rectangle by a plain nearest-neighbour stretch, no blends (at a fractional scale some
// pixels are a column or row wider than others). `integer`: the largest whole multiple of the frame
// that fits, centred, with bars all round; an output smaller than the frame is fitted as by `sharp`.
enum class ScaleMode { sharp, pixel, integer };
// Where the frame lands in an output of outw × outh pixels in that mode.
Viewport scaledviewport(ScaleMode mode, int32_t outw, int32_t outh, int32_t framew, int32_t frameh);
// The mode of the live window and of displays opened later; the next present (or readscreen) shows it.
void setscalemode(ScaleMode mode);
ScaleMode scalemode();
// A point of that output in frame coordinates: the frame pixel drawn there (sampled at the output
// pixel's centre); points over the bars are clamped to the frame's edge.
void outputtoframe(const Viewport& v, int32_t framew, int32_t frameh, int32_t ox, int32_t oy, int32_t& fx,
                   int32_t& fy);
// A point of a window of winw × winh whose drawable has outw × outh pixels (they differ on HiDPI
// screens) in frame coordinates, with the frame placed as `mode` places it.
void windowpointtoframe(int32_t winw, int32_t winh, int32_t outw, int32_t outh, int32_t framew, int32_t frameh,
                        int32_t wx, int32_t wy, int32_t& fx, int32_t& fy, ScaleMode mode = ScaleMode::sharp);

// Window coordinates to frame coordinates in the live window: drawable scale, bars and scaling
// taken out, positions over the bars clamped to the picture's edge.
void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
// Alt+Enter: full screen <-> a window of any shape (the picture letterboxed in it).
void togglefullscreen();

// The frame on screen as 0x00RRGGBB pixels, row by row, in the palette in force (tests, screenshots).
const std::vector<uint32_t>& lastframe();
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
