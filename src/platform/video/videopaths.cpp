// The open display's presenter: choosing the first one, switching paths for the chooser and for
// tests (a window without a surface is remembered, as is a page's canvas that a renderer drew on; a
// switch that leaves no presenter ends the program), vsync, and mapping the window back to the frame.
#include "platform/video/videostate.h"

#include <SDL.h>

#include "platform/core/task.h"
#include "platform/video/surfacepresenter.h"
#include "platform/video/window.h"

namespace plat::video {
namespace {

int32_t displayrefresh(SDL_Window* w) {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(w, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

} // namespace

Knobs& knobs() {
    static Knobs k;
    return k;
}

std::unique_ptr<Video>& current() {
    static std::unique_ptr<Video>& v = *new std::unique_ptr<Video>();
    return v;
}

std::unique_ptr<RendererPresenter> Video::makerenderer() {
    if (knobs().norenderer)
        return nullptr;
    auto r = RendererPresenter::make(window_, width_, height_);
    if (r)
        ++renderersmade_;
    return r;
}

std::unique_ptr<Presenter> Video::makesurface() {
    if (nosurface_)
        return nullptr;
#ifdef __EMSCRIPTEN__
    // A page's canvas keeps the first kind of drawing context it gives: once a renderer has drawn on
    // it with WebGL, there is no 2D context left for the window's surface.
    if (renderersmade_ > 0) {
        nosurface_ = true;
        return nullptr;
    }
#endif
    std::unique_ptr<Presenter> s;
    if (!knobs().nosurface)
        s = SurfacePresenter::make(window_);
    nosurface_ = s == nullptr;
    return s;
}

bool Video::userenderer(PresentPath path) {
    if (renderer_ == nullptr) {
        // A window's surface and a renderer do not share a window: the surface presenter goes first.
        presenter_.reset();
        auto r = makerenderer();
        if (!r) {
            presenter_ = makesurface();
            return false;
        }
        renderer_ = r.get();
        presenter_ = std::move(r);
        vsyncon_ = false;
    }
    renderer_->setsmooth(path == PresentPath::smooth, knobs().forcedsmooth || !knobs().reportedgl.empty());
    return renderer_->path() == path;
}

// Presents go by this path from now on if it can be had; if not, by whatever can be (none at all
// leaves the presenter null).
bool Video::switchpath(PresentPath path) {
    if (path != PresentPath::surface)
        return userenderer(path);
    if (presenter_ && renderer_ == nullptr)
        return true;
    if (!nosurface_) {
        presenter_.reset();
        renderer_ = nullptr;
        presenter_ = makesurface();
        vsyncon_ = false;
        if (presenter_)
            return true;
    }
    // A window known to have no surface keeps the renderer it has, with no new GL context; one just
    // found to have none takes a renderer again.
    if (!presenter_)
        userenderer(PresentPath::plain);
    return false;
}

bool Video::usepath(PresentPath path) {
    const bool had = switchpath(path);
    // The path in use was given up for one that could not be had, and it cannot be had back either.
    if (!presenter_)
        windowunusable("neither the window's surface nor a renderer can be had");
    return had;
}

bool Video::open() {
    log_.open(clock().now());
    bool choosing = false;
#ifdef __EMSCRIPTEN__
    // In a page, the canvas's 2D context takes our own frames. A WebGL renderer is software where the
    // browser has no GPU (SwiftShader), and its calls that wait for the GL stall the page's one
    // thread; and a canvas keeps the first kind of context it gives, so no path can be tried and
    // given back. Without a 2D context the renderer stands in.
    const bool ownpath = true;
#else
    const bool ownpath = false;
#endif
    if (knobs().forcedpath || !timingpaths() || ownpath) {
        // A forced path; or the dummy driver: our own path, which needs no GPU.
        chooser_.stop();
        switchpath(knobs().forcedpath.value_or(PresentPath::surface));
    } else {
        userenderer(PresentPath::plain);
        // Without a renderer there is nothing to choose between.
        const bool accelerated = renderer_ != nullptr && (!knobs().reportedgl.empty() || renderer_->accelerated());
        const std::string gl = !knobs().reportedgl.empty() ? knobs().reportedgl : renderer_ != nullptr ? renderer_->glrenderer() : "";
        if (!accelerated || softwaregl(gl)) {
            // Drawing on the CPU anyway: our own lookup and scaling cost a fraction of a software GL.
            chooser_.stop();
            switchpath(PresentPath::surface);
        } else {
            chooser_.restart();  // the first presents time the paths, with vsync off, before it goes on
            choosing = true;
        }
    }
    if (!presenter_)
        return false;  // neither the window's surface nor a renderer
    if (!choosing)
        settlevsync();
    return true;
}

void Video::timing(bool on) {
    if (on)
        vsyncon_ = presenter_->setvsync(false);
    else
        settlevsync();
}

// Vsync goes on once the path is chosen, where wanted and where the refresh rate is known; elsewhere
// the timer alone paces.
void Video::settlevsync() {
    refreshhz_ = displayrefresh(window_->sdl);
    vsyncon_ = presenter_->setvsync(knobs().wantvsync && !knobs().freerun && refreshhz_ > 0 && !headless_);
}

void Video::force(std::optional<PresentPath> path) {
    if (path) {
        chooser_.stop();
        usepath(*path);
    } else if (timingpaths()) {
        chooser_.restart();
    } else {
        chooser_.stop();
    }
    settlevsync();
}

void Video::windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    int32_t ww = 0, wh = 0, pw = 0, ph = 0, ow = 0, oh = 0;
    windowsizes(window_, ww, wh, pw, ph);
    presenter_->outputsize(ow, oh);
    if (ow <= 0 || oh <= 0) {  // nothing drawn yet: the window's own pixels
        ow = pw;
        oh = ph;
    }
    windowpointtoframe(ww, wh, ow, oh, width_, height_, wx, wy, fx, fy, knobs().scale);
}

std::vector<uint32_t> Video::readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    if (!haveframe_)
        return {};
    draw();  // the frame in force at the window's present size
    return presenter_->readback(w, h);
}

} // namespace plat::video
