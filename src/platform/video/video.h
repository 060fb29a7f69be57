// Presentation of 8-bit frames in the main window: palette conversion, letterboxed scaling, a drawing
// path the machine can afford, and a steady 60 frames a second with palette changes on their own frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/surface.h"
#include "platform/video/viewport.h"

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
// Under the dummy driver nothing is paced (tests may turn pacing on).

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
// The browser owns the loop and nothing may block it. While this is on, a paced present or a fade's
// wait does not wait: what it would put on screen is queued with the time it is due, and the loop's
// animation frames show it (videodrain). What the game draws, and when each frame is due, are those
// of the waiting loop.
void setbrowserloop(bool on);
bool browserloop();
// Puts on screen the newest queued frame that is due before the loop's next animation frame, `within`
// microseconds from now (frames due earlier are late, and are left out as a late frame is). True
// while queued frames are still to come: the game waits for them, as it would inside a present.
// `shown`, when given, tells whether a frame went on screen.
bool videodrain(uint64_t within, bool* shown = nullptr);
// Time demos: nothing is paced, not even in a real window, and presents do not wait for a vertical
// blank; every frame goes out as soon as it is made.
void setfreerun(bool on);
bool freerunning();
// Whether presents wait for the display's vertical blank (the default) or only for our own timer.
void setvsync(bool on);
bool vsyncwanted();

// The mode of the live window and of displays opened later; the next present (or readscreen) shows it.
void setscalemode(ScaleMode mode);
ScaleMode scalemode();
// Window coordinates to frame coordinates in the live window: drawable scale, bars and scaling
// taken out, positions over the bars clamped to the picture's edge. With no presentation open, the
// point as it is.
void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
// Alt+Enter: full screen <-> a window of any shape (the picture letterboxed in it).
void togglefullscreen();

// The frame on screen as 0x00RRGGBB pixels, row by row, in the palette in force (tests, recordings).
const std::vector<uint32_t>& lastframe();
// The frame on screen as it is: 8-bit pixels, rows packed, its size, and the palette it is shown in.
// False before the first present.
bool screenframe(std::vector<uint8_t>& pixels, PaletteEntries& palette, int32_t& w, int32_t& h);

} // namespace plat
