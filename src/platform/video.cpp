// Presentation through SDL2: 8-bit frames looked up through the palette into a streaming texture,
// scaled to the largest 4:3 picture with black bars, and paced to a steady 60 frames per second.
#include "platform/video.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/sdlwindow.h"

namespace plat {

namespace {

struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// Pre-scaling never goes past this factor; larger outputs take the rest in the smooth step.
constexpr int32_t maxprescale = 8;

// Waits until the clock reads `due`: sleeps for most of the wait, spins at most the last 0.5 ms.
void waituntil(uint64_t due) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= due)
        return;
    const uint64_t spin = freq / 2000;
    if (due - now > spin) {
        const auto ns = static_cast<int64_t>(static_cast<unsigned __int128>(due - now - spin) * 1000000000u / freq);
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
    while (SDL_GetPerformanceCounter() < due) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

struct Video {
    Window* window = nullptr;
    RendererPtr renderer;  // declared before the textures, so it is destroyed after them
    TexturePtr stream;     // the frame in 32-bit colour, frame-sized
    TexturePtr prescaled;  // nearest-neighbour integer enlargement of the frame (render target)
    int32_t prescale = 0;
    bool targets = false;
    bool smooth = false;  // integer pre-scale and a smooth final step at fractional scales
    int32_t width = 0, height = 0;
    bool headless = false;
    std::vector<uint8_t> frame;  // the last presented 8-bit frame, rows packed
    bool haveframe = false;
    bool stale = false;  // headless: a palette change not yet drawn into the window
    PaletteEntries palette{};
    std::array<uint32_t, 256> lut{};
    std::vector<uint64_t> pairs;  // two-pixel lookup, rebuilt when the palette has changed
    bool pairsdirty = true;
    std::vector<uint32_t> rgb;  // lastframe() output
    PaceSchedule framepace{1, 60};     // 60 frames per second
    PaceSchedule palettepace{3, 1000};  // fade steps 3 ms apart: 256 steps take about 0.77 s
};

std::unique_ptr<Video> video;
bool forcedpacing = false;
bool forcedsmooth = false;
bool wantvsync = true;
const std::vector<uint32_t> noframe;

void setlut(Video& v, const PaletteEntries& p) {
    v.palette = p;
    for (size_t i = 0; i < p.size(); ++i)
        v.lut[i] = 0xFF000000u | (uint32_t{p[i].red} << 16) | (uint32_t{p[i].green} << 8) | p[i].blue;
    v.pairsdirty = true;
}

// Two pixels per lookup: entry (second << 8 | first) holds both 32-bit colours, first in the low half
// (the byte order of the frame's rows and of the texture's pixels on a little-endian machine).
void buildpairs(Video& v) {
    v.pairs.resize(65536);
    for (uint32_t second = 0; second < 256; ++second)
        for (uint32_t first = 0; first < 256; ++first)
            v.pairs[second << 8 | first] = v.lut[first] | uint64_t{v.lut[second]} << 32;
    v.pairsdirty = false;
}

// Looks one row of palette indices up into 32-bit pixels, eight at a time through the pair table.
void convertrow(const uint8_t* src, uint32_t* dst, int32_t n, const uint64_t* pairs, const uint32_t* lut) {
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, src + i, 8);
            const uint64_t a = pairs[v & 0xFFFF], b = pairs[(v >> 16) & 0xFFFF], c = pairs[(v >> 32) & 0xFFFF],
                           d = pairs[v >> 48];
            std::memcpy(dst + i, &a, 8);
            std::memcpy(dst + i + 2, &b, 8);
            std::memcpy(dst + i + 4, &c, 8);
            std::memcpy(dst + i + 6, &d, 8);
        }
    }
    for (; i < n; ++i)
        dst[i] = lut[src[i]];
}

// Converts the 8-bit frame through the current palette into the streaming texture. With `from`, its
// rows are first taken into the kept frame, row by row while they are hot in the cache.
void upload(Video& v, const Surface* from = nullptr) {
    if (v.pairsdirty)
        buildpairs(v);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(v.stream.get(), nullptr, &pixels, &pitch) != 0)
        return;
    for (int32_t y = 0; y < v.height; ++y) {
        uint8_t* row = v.frame.data() + static_cast<size_t>(y) * v.width;
        if (from != nullptr)
            std::memcpy(row, from->row(y), static_cast<size_t>(v.width));
        convertrow(row, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch),
                   v.width, v.pairs.data(), v.lut.data());
    }
    SDL_UnlockTexture(v.stream.get());
}

// Draws the streaming texture into the window with bars and presents. A whole-number scale is a
// plain nearest-neighbour copy; any other scale goes through a nearest-neighbour integer enlargement
// and a smooth final step, so every frame pixel covers an even area.
void show(Video& v) {
    SDL_Renderer* r = v.renderer.get();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    const Viewport vp = fitviewport(ow, oh, v.width, v.height);
    SDL_Texture* source = v.stream.get();
    const bool whole = vp.w % v.width == 0 && vp.h % v.height == 0 && vp.w / v.width == vp.h / v.height;
    if (!whole && v.smooth && v.targets) {
        const int32_t k = std::clamp((vp.w + v.width - 1) / v.width, 1, maxprescale);
        if (k != v.prescale || !v.prescaled) {
            v.prescaled.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, v.width * k, v.height * k));
            v.prescale = k;
            if (v.prescaled) {
                SDL_SetTextureBlendMode(v.prescaled.get(), SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(v.prescaled.get(), SDL_ScaleModeLinear);
            }
        }
        if (v.prescaled && SDL_SetRenderTarget(r, v.prescaled.get()) == 0) {
            SDL_RenderCopy(r, v.stream.get(), nullptr, nullptr);
            SDL_SetRenderTarget(r, nullptr);
            source = v.prescaled.get();
        }
    }
    if (vp.x != 0 || vp.y != 0 || vp.w != ow || vp.h != oh) {  // black bars
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    const SDL_Rect dst{vp.x, vp.y, vp.w, vp.h};
    SDL_RenderCopy(r, source, nullptr, &dst);
    SDL_RenderPresent(r);
}

// A resizable window keeps 4:3: after the user resizes it, its height follows its width.
int keepaspect(void* userdata, SDL_Event* e) {
    auto* window = static_cast<Window*>(userdata);
    if (e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_SIZE_CHANGED || window->fullscreen)
        return 1;
    if (SDL_GetWindowID(window->sdl) != e->window.windowID)
        return 1;
    int w = e->window.data1, h = e->window.data2;
    if (w > 0 && h > 0 && w * 3 != h * 4)
        SDL_SetWindowSize(window->sdl, w, w * 3 / 4);
    return 1;
}

bool pacing(const Video& v) { return !v.headless || forcedpacing; }

} // namespace

uint64_t PaceSchedule::due(uint64_t now, uint64_t freq) {
    const uint64_t stall = freq / 10;  // 100 ms
    auto ticks = [&](uint64_t n) { return static_cast<uint64_t>(static_cast<unsigned __int128>(n) * freq * num_ / den_); };
    if (started_) {
        const uint64_t deadline = anchor_ + ticks(count_ + 1);
        if (now <= deadline + stall) {
            ++count_;
            return deadline;
        }
    }
    started_ = true;  // first call, or after a stall: a new grid starting now
    anchor_ = now;
    count_ = 0;
    return now;
}

Viewport fitviewport(int32_t outw, int32_t outh, int32_t framew, int32_t frameh) {
    if (outw <= 0 || outh <= 0 || framew <= 0 || frameh <= 0)
        return {};
    Viewport v;
    if (int64_t{outw} * frameh >= int64_t{outh} * framew) {  // wider than the frame: bars left and right
        v.h = outh;
        v.w = static_cast<int32_t>(int64_t{outh} * framew / frameh);
    } else {  // taller: bars above and below
        v.w = outw;
        v.h = static_cast<int32_t>(int64_t{outw} * frameh / framew);
    }
    v.x = (outw - v.w) / 2;
    v.y = (outh - v.h) / 2;
    return v;
}

void outputtoframe(const Viewport& v, int32_t framew, int32_t frameh, int32_t ox, int32_t oy, int32_t& fx,
                   int32_t& fy) {
    if (v.w <= 0 || v.h <= 0) {
        fx = std::clamp(ox, 0, std::max(framew - 1, 0));
        fy = std::clamp(oy, 0, std::max(frameh - 1, 0));
        return;
    }
    const int64_t dx = std::clamp<int64_t>(int64_t{ox} - v.x, 0, v.w - 1);
    const int64_t dy = std::clamp<int64_t>(int64_t{oy} - v.y, 0, v.h - 1);
    fx = static_cast<int32_t>(dx * framew / v.w);
    fy = static_cast<int32_t>(dy * frameh / v.h);
}

bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen) {
    videoclose();
    if (window == nullptr || window->sdl == nullptr || width <= 0 || height <= 0)
        return false;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // pacing is ours, not the monitor's
    if (fullscreen && !window->fullscreen) {
        SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        window->fullscreen = true;
    } else if (!fullscreen && window->fullscreen) {
        SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowSize(window->sdl, width, height);
        window->fullscreen = false;
    }

    auto v = std::make_unique<Video>();
    v->window = window;
    v->width = width;
    v->height = height;
    v->headless = headless();
    v->renderer.reset(SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    if (!v->renderer)
        v->renderer.reset(SDL_CreateRenderer(window->sdl, -1, 0));
    if (!v->renderer)
        return false;
    v->targets = SDL_RenderTargetSupported(v->renderer.get()) == SDL_TRUE;
    // A software renderer would spend many milliseconds a frame on the smooth step: it takes the
    // plain nearest-neighbour scaling unless a test asks for the smooth path.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(v->renderer.get(), &info);
    v->smooth = (info.flags & SDL_RENDERER_ACCELERATED) != 0 || forcedsmooth;
    // 32-bit XRGB: what our lookup writes, and a format renderers take without conversion.
    v->stream.reset(SDL_CreateTexture(v->renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!v->stream)
        return false;
    SDL_SetTextureBlendMode(v->stream.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(v->stream.get(), SDL_ScaleModeNearest);
    v->frame.assign(static_cast<size_t>(width) * height, 0);
    setlut(*v, PaletteEntries{});
    video = std::move(v);
    SDL_AddEventWatch(keepaspect, window);
    return true;
}

void videoclose() {
    if (!video)
        return;
    SDL_DelEventWatch(keepaspect, video->window);
    video.reset();
}

bool videoisopen() { return video != nullptr; }

void videopresent(const Surface& frame, const PaletteEntries& palette) {
    if (!video)
        return;
    Video& v = *video;
    v.haveframe = true;
    if (palette != v.palette)
        setlut(v, palette);
    if (frame.bytesperpixel() == 1 && frame.width() == v.width && frame.height() == v.height) {
        upload(v, &frame);
    } else {
        // A surface of another shape: what both hold is copied, the rest of the frame stays black.
        std::fill(v.frame.begin(), v.frame.end(), 0);
        if (frame.bytesperpixel() == 1)
            for (int32_t y = 0; y < std::min(frame.height(), v.height); ++y)
                std::memcpy(v.frame.data() + static_cast<size_t>(y) * v.width, frame.row(y),
                            static_cast<size_t>(std::min(frame.width(), v.width)));
        upload(v);
    }
    v.stale = false;
    if (pacing(v))
        waituntil(v.framepace.due(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency()));
    show(v);
}

void videopalette(const PaletteEntries& palette) {
    if (!video)
        return;
    Video& v = *video;
    setlut(v, palette);
    if (!v.haveframe)
        return;
    if (v.headless) {
        v.stale = true;  // nobody sees the window: redrawn only when it is read back
        return;
    }
    upload(v);
    waituntil(v.palettepace.due(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency()));
    show(v);
}

void setpacing(bool on) {
    forcedpacing = on;
    if (video)
        video->framepace.reset();
}

void setvsync(bool on) { wantvsync = on; }
bool vsyncwanted() { return wantvsync; }

void setsmoothscaling(bool on) {
    forcedsmooth = on;
    if (video) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(video->renderer.get(), &info);
        video->smooth = (info.flags & SDL_RENDERER_ACCELERATED) != 0 || on;
    }
}

void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    if (!video) {
        outputtoframe(Viewport{}, 640, 480, wx, wy, fx, fy);
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(video->window->sdl, &w, &h);
    outputtoframe(fitviewport(w, h, video->width, video->height), video->width, video->height, wx, wy, fx, fy);
}

void togglefullscreen() {
    if (!video)
        return;
    Window* w = video->window;
    if (w->fullscreen) {
        SDL_SetWindowFullscreen(w->sdl, 0);
        w->fullscreen = false;
        SDL_SetWindowBordered(w->sdl, SDL_TRUE);
        // The largest whole multiple of the frame that leaves some of the desktop around it.
        int32_t k = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(w->sdl), 0), &usable) == 0)
            while (video->width * (k + 1) <= usable.w * 9 / 10 && video->height * (k + 1) <= usable.h * 9 / 10)
                ++k;
        SDL_SetWindowSize(w->sdl, video->width * k, video->height * k);
        SDL_SetWindowPosition(w->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        w->fullscreen = true;
    }
    if (video->haveframe) {
        upload(*video);
        show(*video);
    }
}

std::vector<uint32_t> readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    if (!video)
        return {};
    if (video->stale) {
        upload(*video);
        show(*video);
        video->stale = false;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(video->renderer.get(), &ow, &oh);
    std::vector<uint32_t> out(static_cast<size_t>(ow) * oh);
    if (out.empty() ||
        SDL_RenderReadPixels(video->renderer.get(), nullptr, SDL_PIXELFORMAT_RGB888, out.data(), ow * 4) != 0)
        return {};
    for (uint32_t& p : out)
        p &= 0x00FFFFFFu;
    w = ow;
    h = oh;
    return out;
}

const std::vector<uint32_t>& lastframe() {
    if (!video || !video->haveframe)
        return noframe;
    Video& v = *video;
    v.rgb.resize(v.frame.size());
    for (size_t i = 0; i < v.frame.size(); ++i)
        v.rgb[i] = v.lut[v.frame[i]] & 0x00FFFFFFu;
    return v.rgb;
}

} // namespace plat
