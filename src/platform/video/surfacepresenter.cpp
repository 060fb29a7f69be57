// Presentation into the window's surface: lookup and even-pixel scaling straight into the shown pixels.
#include "platform/video/surfacepresenter.h"

#include <algorithm>

#include "platform/video/sdlwindow.h"

namespace plat::video {

namespace {

// Where each channel of a 32-bit pixel format sits, if it has 8-bit red, green and blue.
bool layoutof(const SDL_PixelFormat* f, PixelLayout& layout) {
    if (f == nullptr || f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0)
        return false;
    layout.redshift = f->Rshift;
    layout.greenshift = f->Gshift;
    layout.blueshift = f->Bshift;
    layout.fill = ~(f->Rmask | f->Gmask | f->Bmask);
    return true;
}

} // namespace

std::unique_ptr<SurfacePresenter> SurfacePresenter::make(Window* window) {
    if (window == nullptr || window->sdl == nullptr)
        return nullptr;
    SDL_Surface* s = SDL_GetWindowSurface(window->sdl);
    PixelLayout layout;
    if (s == nullptr || !layoutof(s->format, layout))
        return nullptr;
    std::unique_ptr<SurfacePresenter> p(new SurfacePresenter(window));
    p->colours_.setlayout(layout);
    SDL_AddEventWatch(onevent, p.get());
    return p;
}

SurfacePresenter::~SurfacePresenter() { SDL_DelEventWatch(onevent, this); }

// Uncovered parts of the window need the bars again. SDL runs an event watch on whichever thread
// pushes the event, which need not be the one that presents: the flag is atomic.
int SurfacePresenter::onevent(void* self, SDL_Event* e) {
    auto* p = static_cast<SurfacePresenter*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED &&
        e->window.windowID == SDL_GetWindowID(p->window_->sdl))
        p->exposed_ = true;
    return 1;
}

SDL_Surface* SurfacePresenter::surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_->sdl);  // the same one until the window's size changes
    if (s == nullptr)
        return nullptr;
    // What the display server shows of it: a window that SDL believes full screen may not be.
    int32_t w = 0, h = 0, pw = 0, ph = 0;
    windowsizes(window_, w, h, pw, ph);
    const int32_t ow = std::min(s->w, pw > 0 ? pw : s->w), oh = std::min(s->h, ph > 0 ? ph : s->h);
    // A new scaling mode moves the picture: what the old one drew outside it becomes bars.
    if (s != known_ || s->w != knownw_ || s->h != knownh_ || ow != outw_ || oh != outh_ || exposed_ ||
        mode_ != paintedmode_) {
        PixelLayout layout;
        if (!layoutof(s->format, layout))
            return nullptr;
        colours_.setlayout(layout);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        known_ = s;
        knownw_ = s->w;
        knownh_ = s->h;
        outw_ = ow;
        outh_ = oh;
        exposed_ = false;
        paintedmode_ = mode_;
        wholewindow_ = true;
    }
    return s;
}

void SurfacePresenter::draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) {
    SDL_Surface* s = surface();
    if (s == nullptr)
        return;
    if (paletteid != paletteid_) {
        colours_.set(palette);
        paletteid_ = paletteid;
    }
    viewport_ = scaledviewport(mode_, outw_, outh_, frame.width, frame.height);
    if (viewport_.w <= 0 || viewport_.h <= 0)
        return;
    // A whole multiple (the integer mode's) is a plain copy either way.
    scaler_.setup(frame.width, frame.height, viewport_.w, viewport_.h,
                  mode_ == ScaleMode::pixel ? Sampling::nearest : Sampling::even);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    auto* first = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(viewport_.y) * s->pitch + static_cast<size_t>(viewport_.x) * 4;
    scaler_.scale(frame.pixels, frame.pitch, colours_, reinterpret_cast<uint32_t*>(first), static_cast<size_t>(s->pitch));
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void SurfacePresenter::show() {
    if (known_ == nullptr)
        return;
    // The bars are sent once after they were painted; after that, only the picture changes.
    const SDL_Rect rect = wholewindow_ ? SDL_Rect{0, 0, outw_, outh_}
                                       : SDL_Rect{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
    if (rect.w > 0 && rect.h > 0 && SDL_UpdateWindowSurfaceRects(window_->sdl, &rect, 1) == 0)
        wholewindow_ = false;
}

void SurfacePresenter::outputsize(int32_t& w, int32_t& h) {
    if (known_ == nullptr)
        surface();  // nothing drawn yet
    w = outw_;
    h = outh_;
}

std::vector<uint32_t> SurfacePresenter::readback(int32_t& w, int32_t& h) {
    w = h = 0;
    if (known_ == nullptr || outw_ <= 0 || outh_ <= 0)
        return {};
    SDL_Surface* s = known_;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return {};
    std::vector<uint32_t> out(static_cast<size_t>(outw_) * outh_);
    for (int32_t y = 0; y < outh_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
        for (int32_t x = 0; x < outw_; ++x)
            out[static_cast<size_t>(y) * outw_ + x] = colours_.torgb(row[x]);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    w = outw_;
    h = outh_;
    return out;
}

} // namespace plat::video
