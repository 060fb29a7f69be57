// Presentation through an SDL renderer (OpenGL, or SDL's software renderer where there is no GL).
#include "platform/video/rendererpresenter.h"

#include <algorithm>
#include <cstring>

#include "platform/video/sdlwindow.h"

namespace plat::video {

namespace {

// Pre-scaling never goes past this factor; larger outputs take the rest in the smooth step.
constexpr int32_t maxprescale = 8;

// GL_RENDERER from the renderer's own context, current right after the renderer was made.
std::string currentglrenderer() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int glrenderer = 0x1F01;
    auto getstring = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getstring == nullptr)
        return {};
    const unsigned char* name = getstring(glrenderer);
    return name != nullptr ? reinterpret_cast<const char*>(name) : std::string{};
}

// SDL 2.28 and later make no renderer for a window that still has a surface ("Surface already
// associated with window"), so the surface the other path drew into goes first: else a switch to a
// renderer would stay on the surface. SDL before 2.28 neither refuses nor has the call; a game built
// on such SDL and running on a later one finds the call in the library it runs with. In a page the
// canvas keeps its first kind of drawing context anyway, and its surface stays as it is.
void dropwindowsurface(SDL_Window* window) {
#ifndef __EMSCRIPTEN__
#if SDL_VERSION_ATLEAST(2, 28, 0)
    SDL_DestroyWindowSurface(window);
#else
    using Destroy = int (*)(SDL_Window*);
    static const Destroy destroy = [] {
        void* self = SDL_LoadObject(nullptr);  // the program and the libraries it runs with
        return self != nullptr ? reinterpret_cast<Destroy>(SDL_LoadFunction(self, "SDL_DestroyWindowSurface")) : nullptr;
    }();
    if (destroy != nullptr)
        destroy(window);
#endif
#else
    (void)window;
#endif
}

} // namespace

std::unique_ptr<RendererPresenter> RendererPresenter::make(Window* window, int32_t width, int32_t height) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // vsync is switched on once the path is chosen
    dropwindowsurface(window->sdl);
    SDL_Renderer* r = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (r == nullptr)
        r = SDL_CreateRenderer(window->sdl, -1, 0);
    if (r == nullptr)
        return nullptr;
    std::unique_ptr<RendererPresenter> p(new RendererPresenter(window));
    p->renderer_ = r;
    p->width_ = width;
    p->height_ = height;
    p->targets_ = SDL_RenderTargetSupported(r) == SDL_TRUE;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    p->accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    if (info.name != nullptr && std::strncmp(info.name, "opengl", 6) == 0)
        p->glrenderer_ = currentglrenderer();
    // 32-bit XRGB: what our lookup writes, and a format renderers take without conversion.
    p->stream_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!p->stream_)
        return nullptr;
    SDL_SetTextureBlendMode(p->stream_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(p->stream_.get(), SDL_ScaleModeNearest);
    return p;
}

RendererPresenter::~RendererPresenter() {
    prescaled_.reset();
    stream_.reset();
    if (renderer_ != nullptr)
        SDL_DestroyRenderer(renderer_);
}

void RendererPresenter::draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) {
    if (paletteid != paletteid_) {
        colours_.set(palette);
        paletteid_ = paletteid;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(stream_.get(), nullptr, &pixels, &pitch) == 0) {
        for (int32_t y = 0; y < std::min(height_, frame.height); ++y)
            colours_.convertrow(frame.pixels + static_cast<size_t>(y) * frame.pitch,
                                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch),
                                std::min(width_, frame.width));
        SDL_UnlockTexture(stream_.get());
    }
    measure();
    const int32_t ow = outw_, oh = outh_, sdlh = sdlh_;
    const Viewport vp = scaledviewport(mode_, ow, oh, width_, height_);
    SDL_Texture* source = stream_.get();
    // A whole-number scale is a plain copy; any other goes through a nearest-neighbour integer
    // enlargement and a smooth final step on the smooth path, so every frame pixel covers an even area.
    // The pixel mode asks for the plain nearest stretch on any path.
    const bool whole = vp.w % width_ == 0 && vp.h % height_ == 0 && vp.w / width_ == vp.h / height_;
    if (!whole && smooth_ && targets_ && mode_ != ScaleMode::pixel) {
        const int32_t k = std::clamp((vp.w + width_ - 1) / width_, 1, maxprescale);
        if (k != prescale_ || !prescaled_) {
            prescaled_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width_ * k, height_ * k));
            prescale_ = k;
            if (prescaled_) {
                SDL_SetTextureBlendMode(prescaled_.get(), SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
            }
        }
        if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_.get()) == 0) {
            SDL_RenderCopy(renderer_, stream_.get(), nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            source = prescaled_.get();
        }
    }
    // Black bars. A GL renderer is cleared even without bars: a frame that starts with a clear need
    // not read back what the buffer held, which costs a software GL dearly.
    if (vp.x != 0 || vp.y != 0 || vp.w != ow || vp.h != oh || accelerated_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    // GL counts rows from the bottom of the height SDL believes the window has: where the window
    // really is less tall, the picture is moved down by the difference to land in what is shown.
    const SDL_Rect dst{vp.x, vp.y + (sdlh - oh), vp.w, vp.h};
    SDL_RenderCopy(renderer_, source, nullptr, &dst);
}

// SDL's own idea of the output's size can be wrong on X11 (a full-screen request that no window
// manager granted): the picture follows what the X server says the window is.
void RendererPresenter::measure() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    int32_t ww = 0, wh = 0, pw = 0, ph = 0;
    windowsizes(window_, ww, wh, pw, ph);  // a round trip to the X server: once a frame
    outw_ = pw > 0 ? std::min(pw, ow) : ow;
    outh_ = ph > 0 ? std::min(ph, oh) : oh;
    sdlh_ = oh;
    measured_ = true;
}

void RendererPresenter::show() { SDL_RenderPresent(renderer_); }

// The size the last frame was drawn for (a change shows from the next draw on).
void RendererPresenter::outputsize(int32_t& w, int32_t& h) {
    if (!measured_)
        measure();
    w = outw_;
    h = outh_;
}

std::vector<uint32_t> RendererPresenter::readback(int32_t& w, int32_t& h) {
    w = h = 0;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    std::vector<uint32_t> out(static_cast<size_t>(std::max(ow, 0)) * std::max(oh, 0));
    if (out.empty() || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, out.data(), ow * 4) != 0)
        return {};
    for (uint32_t& p : out)
        p &= 0x00FFFFFFu;
    w = ow;
    h = oh;
    return out;
}

bool RendererPresenter::setvsync(bool on) {
    if (vsync_ != on) {
        vsync_ = on && SDL_RenderSetVSync(renderer_, 1) == 0;
        if (!on)
            SDL_RenderSetVSync(renderer_, 0);
    }
    return vsync_;
}

} // namespace plat::video
