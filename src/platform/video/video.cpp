// The face of presentation that the display code calls: opening and closing the display, presents
// and palette changes, vsync and free running, the scaling mode, the mouse, and Alt+Enter.
#include "platform/video/video.h"

#include <SDL.h>

#include <memory>

#include "platform/video/videostate.h"

namespace plat {

namespace {

// Outlives each call, because lastframe hands out a reference even when no display is open.
const std::vector<uint32_t> noframe;

} // namespace

using video::current;
using video::knobs;
using video::Video;

bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen) {
    // Runs before the arguments are checked, so a refused or failed open also leaves no display
    // behind.
    videoclose();
    if (window == nullptr || window->sdl == nullptr || width <= 0 || height <= 0)
        return false;
    // A window with playerwindowed set stays windowed even when full screen is asked for.
    if (fullscreen && !window->fullscreen && !window->playerwindowed) {
        setfullscreen(window, true, width, height);
    } else if (!fullscreen && window->fullscreen) {
        setfullscreen(window, false, width, height);
        // Only on leaving full screen: a window that was already windowed keeps its size.
        SDL_SetWindowSize(window->sdl, width, height);
    }
    auto v = std::make_unique<Video>(window, width, height);
    if (!v->open())
        return false;
    // Installed only once open() has succeeded; until then current() stays null and the calls
    // below do nothing or give defaults.
    current() = std::move(v);
    return true;
}

void videoclose() {
    if (!current())
        return;
    current()->flushlog();
    current().reset();
}

bool videoisopen() { return current() != nullptr; }

void videopresent(const Surface& frame, const PaletteEntries& palette) {
    if (current())
        current()->present(frame, palette);
}

void videopalette(const PaletteEntries& palette) {
    if (current())
        current()->palette(palette);
}

void videopalettedue(uint64_t due, uint64_t next) {
    if (current())
        current()->palettedue(due, next);
}

uint64_t videoclock() { return video::clock().now(); }

void videoidle() {
    if (current())
        current()->idle();
}

void setbrowserloop(bool on) { video::setahead(on); }

bool browserloop() { return video::ahead(); }

bool videodrain(uint64_t within, bool* shown) {
    bool any = false;
    // The deadline is real time from baseclock, since the game's clock may already have run ahead
    // to queued slots. With `within` 16000 at 1000000, entries due by 1016000 leave the queue and
    // only the newest is drawn.
    const bool more = current() && current()->drain(video::baseclock().now() + within, any);
    if (shown != nullptr)
        *shown = any;
    return more;
}

FrameDue videoframedue(uint64_t within) {
    return current() ? current()->framedue(video::baseclock().now() + within) : FrameDue::unpaced;
}

void setfreerun(bool on) {
    knobs().freerun = on;
    if (current()) {
        current()->restartgrid();
        // While the chooser is timing paths, vsync must stay as it set it; timing(false) later
        // settles it from these same knobs.
        if (!current()->choosing())
            current()->settlevsync();
    }
}

bool freerunning() { return knobs().freerun; }

void setvsync(bool on) {
    knobs().wantvsync = on;
    if (current() && !current()->choosing())
        current()->settlevsync();
}

bool vsyncwanted() { return knobs().wantvsync; }

// Nothing is pushed to the display: Video::draw reads this knob before each draw.
void setscalemode(ScaleMode mode) { knobs().scale = mode; }

ScaleMode scalemode() { return knobs().scale; }

void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    if (!current()) {
        fx = wx;
        fy = wy;
        return;
    }
    current()->windowtoframe(wx, wy, fx, fy);
}

void togglefullscreen() {
    if (!current())
        return;
    Window* w = current()->window();
    setfullscreen(w, !w->fullscreen, current()->width(), current()->height());
    // The next frame is drawn at the new size; the game presents one every slot.
}

bool screenframe(std::vector<uint8_t>& pixels, PaletteEntries& palette, int32_t& w, int32_t& h) {
    // With no display open, the output arguments are left untouched.
    return current() && current()->screenframe(pixels, palette, w, h);
}

// The open display returns its own buffer, which the next call overwrites and videoclose destroys,
// so copy it to keep it.
const std::vector<uint32_t>& lastframe() { return current() ? current()->lastframe() : noframe; }

} // namespace plat
