// Presentation's seams for tests and benchmarks: pacing and paths forced, a reported GL, paths that
// cannot be had, the present log's clock and hook, a simulated refresh rate, and what the window shows.
#include "platform/video/videotesting.h"

#include "platform/video/videostate.h"

namespace plat {

using video::current;
using video::knobs;

void setpacing(bool on) {
    knobs().forcedpacing = on;
    if (current())
        current()->restartgrid();
}

PresentPath presentpath() { return current() ? current()->currentpath() : knobs().forcedpath.value_or(PresentPath::surface); }

void forcepresentpath(std::optional<PresentPath> path) {
    knobs().forcedpath = path;
    if (current())
        current()->force(path);
}

void setsmoothscaling(bool on) { knobs().forcedsmooth = on; }

void setpathtiming(bool on) { knobs().forcedtiming = on; }

void setreportedgl(const std::string& name) { knobs().reportedgl = name; }

void setsurfaceunavailable(bool on) { knobs().nosurface = on; }

void setrendererunavailable(bool on) { knobs().norenderer = on; }

int32_t renderersmade() { return current() ? current()->renderersmade() : 0; }

std::vector<uint32_t> readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    return current() ? current()->readscreen(w, h) : std::vector<uint32_t>{};
}

void setpresentclock(PresentClock* c) {
    video::setclock(c);
    if (current())
        current()->restartgrid();
}

void setpresenthook(std::function<void()> hook) { knobs().presenthook = std::move(hook); }

void setrefreshrate(double hz) {
    knobs().simulatedhz = hz;
    if (current())
        current()->restartgrid();
}

} // namespace plat

