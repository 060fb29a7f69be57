// The open display's presenter: choosing the first one, switching paths for the chooser and for
// tests, vsync, and mapping the window back to the frame.
#include "platform/video/videostate.h"

#include <SDL.h>

#include "platform/core/task.h"
#include "platform/video/surfacepresenter.h"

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

bool Video::userenderer(PresentPath path) {
    if (renderer_ == nullptr) {
        // A window's surface and a renderer do not share a window: the surface presenter goes first.
        presenter_.reset();
        auto r = RendererPresenter::make(window_, width_, height_);
        if (!r) {
            presenter_ = SurfacePresenter::make(window_);
            return false;
        }
        renderer_ = r.get();
        presenter_ = std::move(r);
        vsyncon_ = false;
    }
    renderer_->setsmooth(path == PresentPath::smooth, knobs().forcedsmooth || !knobs().reportedgl.empty());
    return renderer_->path() == path;
}

bool Video::usepath(PresentPath path) {
    if (path != PresentPath::surface)
        return userenderer(path);
    if (presenter_ && renderer_ == nullptr)
        return true;
    std::unique_ptr<Presenter> old = std::move(presenter_);
    renderer_ = nullptr;
    old.reset();
    presenter_ = SurfacePresenter::make(window_);
    vsyncon_ = false;
    if (presenter_)
        return true;
    userenderer(PresentPath::plain);
    return false;
}

bool Video::open() {
    log_.open(clock().now());
    if (knobs().forcedpath) {
        chooser_.stop();
        if (!usepath(*knobs().forcedpath) && !presenter_)
            return false;
        settlevsync();
        return presenter_ != nullptr;
    }
    if (!timingpaths()) {  // the dummy driver: our own path, which needs no GPU
        chooser_.stop();
        if (!usepath(PresentPath::surface) && !presenter_)
            return false;
        settlevsync();
        return presenter_ != nullptr;
    }
    if (!userenderer(PresentPath::plain) && !presenter_)
        return false;
    const bool accelerated = !knobs().reportedgl.empty() || (renderer_ != nullptr && renderer_->accelerated());
    const std::string gl = !knobs().reportedgl.empty() ? knobs().reportedgl : renderer_ != nullptr ? renderer_->glrenderer() : "";
    if (!accelerated || softwaregl(gl)) {
        // Drawing on the CPU anyway: our own lookup and scaling cost a fraction of a software GL.
        chooser_.stop();
        usepath(PresentPath::surface);
        settlevsync();
    } else {
        chooser_.restart();  // the first presents time the paths, with vsync off, before it goes on
    }
    return presenter_ != nullptr;
}

void Video::timing(bool on) {
    if (on)
        vsyncon_ = presenter_->setvsync(false);
    else
        settlevsync();
}

// Vsync goes on once the path is chosen, where wanted and where the refresh rate is known; elsewhere
// the timer alone paces.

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
