// Presentation through SDL2: 8-bit frames looked up through the palette into a streaming texture,
// letterboxed into the window by the cheapest path that keeps up, paced to 60 frames a second.
#include "platform/video.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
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
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Pre-scaling never goes past this factor; larger outputs take the rest in the smooth step.
constexpr int32_t maxprescale = 8;

// The frame grid: slot j starts at anchor + j × 1/60 s (computed from j, so no drift builds up).
constexpr uint64_t microseconds = 1'000'000;
constexpr uint64_t framerate = 60;
constexpr uint64_t slotus = microseconds / framerate;  // 16 666 µs, for comparisons only
// A frame this far behind its slot starts a new grid: more than two whole frames.
constexpr uint64_t stallus = 2 * microseconds / framerate;

// Timing a path: this many presents, the first not counted (it may build textures or shaders).
constexpr int32_t probepresents = 6;
// Presents left alone before timing: right after set-up the window is still going full screen and
// the game is loading; after a change of output size the window manager is still at work.
constexpr int32_t warmupatopen = 40;
constexpr int32_t warmupafterresize = 10;
// A path whose presents take longer than half a slot leaves too little for the game and the rest.
constexpr uint64_t presentbudgetus = slotus / 2;
// While the game runs on the timer, the path's presents are watched in runs of this many.
constexpr size_t watchpresents = 60;
// SDL's software renderer replaces GL only when clearly cheaper (to 7/10 of its cost or less).
constexpr uint64_t softwaregainnum = 7, softwaregainden = 10;
// The present log file is flushed at least this often.
constexpr uint64_t logflushus = microseconds / 2;

// The real clock: microseconds since its first use in the process.
class RealClock final : public PresentClock {
public:
    uint64_t now() override {
        const uint64_t c = SDL_GetPerformanceCounter();
        return static_cast<uint64_t>(static_cast<unsigned __int128>(c - epoch_) * microseconds / freq_);
    }
    // Sleeps: waking a few tens of microseconds late is nothing against a 16.7 ms slot, and spinning
    // for the last stretch would cost a share of a core for no visible gain.
    void waituntil(uint64_t t) override {
        for (uint64_t n = now(); n < t; n = now())
            std::this_thread::sleep_for(std::chrono::microseconds(t - n));
    }

private:
    uint64_t freq_ = SDL_GetPerformanceFrequency();
    uint64_t epoch_ = SDL_GetPerformanceCounter();
};

// CPU time of the whole process in microseconds: a software GL renders in threads of its own, often
// after the present has returned, so only this tells what a path really costs there.
uint64_t processcpuus() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * microseconds + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

RealClock& realclock() {
    static RealClock clock;
    return clock;
}

PresentClock* testclock = nullptr;
PresentClock& clock() { return testclock != nullptr ? *testclock : realclock(); }

struct Video {
    Window* window = nullptr;
    RendererPtr renderer;  // declared before the textures, so it is destroyed after them
    TexturePtr stream;     // the frame in 32-bit colour, frame-sized
    TexturePtr prescaled;  // nearest-neighbour integer enlargement of the frame (render target)
    int32_t prescale = 0;
    bool targets = false;
    bool accelerated = false;
    PresentPath path = PresentPath::plain;
    int32_t width = 0, height = 0;
    bool headless = false;
    std::vector<uint8_t> frame;  // the frame on screen, 8-bit, rows packed
    bool haveframe = false;
    bool converted = false;  // the streaming texture holds `frame` in `palette`
    PaletteEntries palette{};
    std::array<uint32_t, 256> lut{};
    std::vector<uint64_t> pairs;  // two-pixel lookup, rebuilt when the palette has changed
    bool pairsdirty = true;
    std::vector<uint32_t> rgb;  // lastframe() output

    // Identities of the frame and palette in force, and of the pair on screen.
    uint64_t frameid = 0, paletteid = 0;
    uint64_t shownframe = 0, shownpalette = 0;
    // A palette change made outside a run of paced changes, and when it is due by itself.
    bool plainpending = false;
    uint64_t plaindue = 0;

    // The frame grid.
    bool started = false;
    uint64_t anchor = 0;
    int64_t last = -1;  // the slot of the last present (or dropped frame)

    // Timing of the path in use.
    enum class Trial { none, base, smooth, software };
    Trial trial = Trial::none;  // the path being timed
    int32_t warmup = 0;         // presents to go before timing starts
    int32_t probeleft = 0;      // timed presents to go
    std::vector<uint64_t> probecosts;
    uint64_t basecost = 0;  // the GL renderer's plain path, when software is tried
    bool softwarelost = false;  // software was tried at this output size and was not cheaper
    std::vector<uint64_t> watchcosts;  // presents since the path was chosen (timer pacing only)
    int32_t probedw = 0, probedh = 0;
    uint64_t lastcpu = 0;  // process CPU time at the last present
    bool vsyncon = false;  // the renderer presents on vertical blank
    int32_t refreshhz = 0;  // the display's refresh rate, 0 unknown

    FilePtr logfile;
    uint64_t lastflush = 0;
};

// Held by a pointer that no static destructor releases: after exit() (a lost display server ends
// the process that way) nothing may reach SDL through a dead connection. videoclose() releases it.
std::unique_ptr<Video>& video = *new std::unique_ptr<Video>();
bool forcedpacing = false;
bool freerun = false;
bool forcedsmooth = false;
bool wantvsync = true;
std::optional<PresentPath> forcedpath;
bool forcedtiming = false;
std::function<void()> presenthook;
double simulatedhz = 0;
bool recording = false;
std::vector<PresentRecord> records;
const std::vector<uint32_t> noframe;

bool pacing(const Video& v) { return !freerun && (!v.headless || forcedpacing); }

// Presents wait for a vertical blank: the renderer's vsync after timing, or the simulated display.
bool onvblank(const Video& v) { return wantvsync && (simulatedhz > 0 || v.vsyncon); }

// How long before its slot a present is started, so that it lands on the last vertical blank by the slot.
uint64_t lead(const Video& v) {
    if (!onvblank(v))
        return 0;
    const double hz = simulatedhz > 0 ? simulatedhz : v.refreshhz;
    return hz > 0 ? static_cast<uint64_t>(static_cast<double>(microseconds) / hz) : 0;
}

uint64_t slottime(const Video& v, int64_t j) {
    return v.anchor + static_cast<uint64_t>(j) * microseconds / framerate;
}

bool stalled(const Video& v, uint64_t now) { return !v.started || now > slottime(v, v.last + 1) + stallus; }

void restartgrid(Video& v, uint64_t now) {
    v.started = true;
    v.anchor = now;
    v.last = -1;
}

bool pending(const Video& v) { return v.haveframe && (v.frameid != v.shownframe || v.paletteid != v.shownpalette); }

// The slot a present that shows no new game frame goes in: the next unused one, or the one `now`
// lies in when that is later (a palette change never needs catching up).
int64_t paletteslot(Video& v, uint64_t now) {
    if (stalled(v, now))
        restartgrid(v, now);
    int64_t j = v.last + 1;
    if (now > slottime(v, j))
        j = std::max<int64_t>(j, static_cast<int64_t>((now - v.anchor) * framerate / microseconds));
    return j;
}

void setlut(Video& v, const PaletteEntries& p) {
    v.palette = p;
    for (size_t i = 0; i < p.size(); ++i)
        v.lut[i] = 0xFF000000u | (uint32_t{p[i].red} << 16) | (uint32_t{p[i].green} << 8) | p[i].blue;
    v.pairsdirty = true;
    v.converted = false;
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
    if (!v.stream || SDL_LockTexture(v.stream.get(), nullptr, &pixels, &pitch) != 0) {
        if (from != nullptr)
            for (int32_t y = 0; y < v.height; ++y)
                std::memcpy(v.frame.data() + static_cast<size_t>(y) * v.width, from->row(y), static_cast<size_t>(v.width));
        return;
    }
    for (int32_t y = 0; y < v.height; ++y) {
        uint8_t* row = v.frame.data() + static_cast<size_t>(y) * v.width;
        if (from != nullptr)
            std::memcpy(row, from->row(y), static_cast<size_t>(v.width));
        convertrow(row, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch),
                   v.width, v.pairs.data(), v.lut.data());
    }
    SDL_UnlockTexture(v.stream.get());
    v.converted = true;
}

bool smoothpath(const Video& v) { return v.path == PresentPath::smooth || forcedsmooth; }

// Draws the frame into the renderer with bars, without presenting. A whole-number scale is a plain
// nearest-neighbour copy; on the smooth path any other scale goes through a nearest-neighbour
// integer enlargement and a smooth final step, so every frame pixel covers an even area.
void render(Video& v) {
    if (!v.converted)
        upload(v);
    SDL_Renderer* r = v.renderer.get();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    const Viewport vp = fitviewport(ow, oh, v.width, v.height);
    SDL_Texture* source = v.stream.get();
    const bool whole = vp.w % v.width == 0 && vp.h % v.height == 0 && vp.w / v.width == vp.h / v.height;
    if (!whole && smoothpath(v) && v.targets) {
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
    // Black bars. A GL renderer is cleared even without bars: a frame that starts with a clear need
    // not read back what the buffer held, which costs a software GL dearly.
    if (vp.x != 0 || vp.y != 0 || vp.w != ow || vp.h != oh || v.accelerated) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    const SDL_Rect dst{vp.x, vp.y, vp.w, vp.h};
    SDL_RenderCopy(r, source, nullptr, &dst);
}

int32_t displayrefresh(const Video& v) {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(v.window->sdl, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(v.window->sdl);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

void setrenderervsync(Video& v, bool on) {
    if (v.vsyncon == on)
        return;
    v.vsyncon = on && SDL_RenderSetVSync(v.renderer.get(), 1) == 0;
    if (!on)
        SDL_RenderSetVSync(v.renderer.get(), 0);
}

// Vsync goes on once the path is chosen, where wanted and where the refresh rate is known; elsewhere
// the timer alone paces.
void settlevsync(Video& v) {
    v.refreshhz = displayrefresh(v);
    setrenderervsync(v, wantvsync && !freerun && v.refreshhz > 0 && !v.headless);
}

bool timingpaths(const Video& v) { return (!v.headless || forcedtiming) && !forcedpath; }

// Times the plain path (the cheapest GL one) after `warmup` presents, then the paths around it.
void startprobe(Video& v, int32_t warmup) {
    v.trial = Video::Trial::base;
    v.softwarelost = false;
    v.warmup = warmup;
    v.probeleft = 0;
    if (v.path == PresentPath::smooth)
        v.path = PresentPath::plain;
}

void timepath(Video& v, Video::Trial trial) {
    v.trial = trial;
    v.probeleft = probepresents;
    v.probecosts.clear();
    setrenderervsync(v, false);
}

// A renderer of the path's kind with the streaming texture; false when none can be made.
bool makerenderer(Video& v, PresentPath path) {
    v.prescaled.reset();
    v.stream.reset();
    v.renderer.reset();
    v.vsyncon = false;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // vsync is switched on after the path is chosen
    if (path == PresentPath::software)
        v.renderer.reset(SDL_CreateRenderer(v.window->sdl, -1, SDL_RENDERER_SOFTWARE));
    else
        v.renderer.reset(SDL_CreateRenderer(v.window->sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    if (!v.renderer)
        v.renderer.reset(SDL_CreateRenderer(v.window->sdl, -1, 0));
    if (!v.renderer)
        return false;
    v.targets = SDL_RenderTargetSupported(v.renderer.get()) == SDL_TRUE;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(v.renderer.get(), &info);
    v.accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    // The smooth step needs render targets, and would cost a software renderer many milliseconds.
    if (path == PresentPath::smooth && !(v.accelerated && v.targets))
        path = PresentPath::plain;
    v.path = path;
    // 32-bit XRGB: what our lookup writes, and a format renderers take without conversion.
    v.stream.reset(SDL_CreateTexture(v.renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, v.width, v.height));
    if (!v.stream)
        return false;
    SDL_SetTextureBlendMode(v.stream.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(v.stream.get(), SDL_ScaleModeNearest);
    v.prescale = 0;
    v.converted = false;
    return true;
}

bool usepath(Video& v, PresentPath path) {
    if (!v.renderer || (path == PresentPath::software) != (v.path == PresentPath::software))
        return makerenderer(v, path);
    v.path = path == PresentPath::smooth && !(v.accelerated && v.targets) ? PresentPath::plain : path;
    return true;
}

// After the timed presents of a path. The plain path is the base: within the budget, the smooth path
// is tried on top of it and kept if it fits too; over the budget, SDL's software renderer is tried
// and kept only if clearly cheaper.
uint64_t median(std::vector<uint64_t> costs) {
    std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
    return costs[costs.size() / 2];
}

void decidepath(Video& v) {
    const uint64_t cost = median(std::vector<uint64_t>(v.probecosts.begin() + 1, v.probecosts.end()));
    v.watchcosts.clear();
    const Video::Trial trial = v.trial;
    v.trial = Video::Trial::none;
    switch (trial) {
    case Video::Trial::base:
        if (cost <= presentbudgetus) {
            if (v.accelerated && v.targets && v.path == PresentPath::plain) {
                v.path = PresentPath::smooth;
                timepath(v, Video::Trial::smooth);
                return;
            }
        } else if (v.path != PresentPath::software) {
            v.basecost = cost;
            if (usepath(v, PresentPath::software)) {
                timepath(v, Video::Trial::software);
                return;
            }
            makerenderer(v, PresentPath::plain);
        }
        break;
    case Video::Trial::smooth:
        if (cost > presentbudgetus)
            v.path = PresentPath::plain;
        break;
    case Video::Trial::software:
        if (cost * softwaregainden > v.basecost * softwaregainnum) {
            makerenderer(v, PresentPath::plain);
            v.softwarelost = true;
        }
        break;
    case Video::Trial::none:
        break;
    }
    settlevsync(v);
}

// A path chosen in good times can turn too dear later (a busier machine, a larger window): a run of
// presents over the budget steps down, from the smooth path to the plain one, and from the plain
// one to a trial of SDL's software renderer. Presents that wait for a vertical blank are not judged.
void watchpath(Video& v, uint64_t cost) {
    if (v.vsyncon || simulatedhz > 0 || v.path == PresentPath::software)
        return;
    v.watchcosts.push_back(cost);
    if (v.watchcosts.size() < watchpresents)
        return;
    const uint64_t typical = median(v.watchcosts);
    v.watchcosts.clear();
    if (typical <= presentbudgetus)
        return;
    if (v.path == PresentPath::smooth) {
        v.path = PresentPath::plain;
        return;
    }
    if (v.softwarelost)
        return;  // nothing cheaper to try
    v.basecost = typical;
    if (usepath(v, PresentPath::software))
        timepath(v, Video::Trial::software);
    else
        makerenderer(v, PresentPath::plain);
}

void writelog(Video& v, const PresentRecord& rec) {
    if (recording)
        records.push_back(rec);
    if (!v.logfile)
        return;
    std::fprintf(v.logfile.get(), "%llu %llu %llu\n", static_cast<unsigned long long>(rec.us),
                 static_cast<unsigned long long>(rec.frame), static_cast<unsigned long long>(rec.palette));
    if (rec.us >= v.lastflush + logflushus || rec.us < v.lastflush) {
        std::fflush(v.logfile.get());
        v.lastflush = rec.us;
    }
}

// Draws and presents the frame in force in the palette in force, and logs it.
void present(Video& v) {
    const uint64_t begin = clock().now();
    if (timingpaths(v)) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(v.renderer.get(), &ow, &oh);
        if (ow != v.probedw || oh != v.probedh) {  // a new output size: time the paths again
            startprobe(v, v.probedw == 0 ? warmupatopen : warmupafterresize);
            v.probedw = ow;
            v.probedh = oh;
        }
        if (v.warmup > 0 && --v.warmup == 0)
            timepath(v, v.trial);
    }
    render(v);
    SDL_RenderPresent(v.renderer.get());
    if (presenthook)
        presenthook();
    // A present's cost: its own time, or the CPU the process spent since the last one when that is
    // more (the frame's drawing included, which is small beside a software GL's rendering).
    uint64_t cost = clock().now() - begin;
    if (testclock == nullptr) {
        const uint64_t cpu = processcpuus();
        if (v.lastcpu != 0)
            cost = std::max(cost, cpu - v.lastcpu);
        v.lastcpu = cpu;
    }
    v.shownframe = v.frameid;
    v.shownpalette = v.paletteid;
    v.plainpending = false;
    writelog(v, PresentRecord{clock().now(), v.frameid, v.paletteid});
    if (v.probeleft > 0) {
        v.probecosts.push_back(cost);
        if (--v.probeleft == 0)
            decidepath(v);
    } else if (v.trial == Video::Trial::none && timingpaths(v)) {
        watchpath(v, cost);
    }
}

// Presents the pair in force in slot j: waits for the slot (less the lead to its vertical blank).
void presentat(Video& v, int64_t j) {
    const uint64_t slot = slottime(v, j), before = lead(v);
    const uint64_t target = slot > before ? slot - before : 0;
    if (clock().now() < target)
        clock().waituntil(target);
    const bool first = v.last < 0;
    present(v);
    v.last = j;
    // On vertical blanks the grid starts at the blank the first frame landed on.
    if (first && onvblank(v)) {
        v.anchor = clock().now();
        v.last = 0;
    }
}

// A palette change that no frame followed in its slot goes out by itself.
void flushplain(Video& v) {
    if (!v.plainpending || !pending(v))
        return;
    const uint64_t now = clock().now();
    if (now >= v.plaindue)
        presentat(v, paletteslot(v, now));
}

void openlog(Video& v) {
    const char* path = std::getenv("DORVEL_PRESENT_LOG");
    if (path == nullptr || *path == 0)
        return;
    v.logfile.reset(std::fopen(path, "a"));
    v.lastflush = clock().now();
}

} // namespace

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
    // The frame pixel that nearest-neighbour scaling samples at the output pixel's centre.
    fx = static_cast<int32_t>((2 * dx + 1) * framew / (2 * int64_t{v.w}));
    fy = static_cast<int32_t>((2 * dy + 1) * frameh / (2 * int64_t{v.h}));
}

void windowpointtoframe(int32_t winw, int32_t winh, int32_t outw, int32_t outh, int32_t framew, int32_t frameh,
                        int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    int64_t ox = wx, oy = wy;
    if (winw > 0 && winh > 0 && outw > 0 && outh > 0) {
        // The centre of the window pixel, in drawable pixels.
        ox = (int64_t{wx} * 2 + 1) * outw / (int64_t{winw} * 2);
        oy = (int64_t{wy} * 2 + 1) * outh / (int64_t{winh} * 2);
    }
    const auto clamp32 = [](int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); };
    outputtoframe(fitviewport(outw, outh, framew, frameh), framew, frameh, clamp32(ox), clamp32(oy), fx, fy);
}

bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen) {
    videoclose();
    if (window == nullptr || window->sdl == nullptr || width <= 0 || height <= 0)
        return false;
    if (fullscreen && !window->fullscreen && !window->playerwindowed) {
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
    v->frame.assign(static_cast<size_t>(width) * height, 0);
    setlut(*v, PaletteEntries{});
    // Without a forced path, the plain one until the paths are timed.
    if (!makerenderer(*v, forcedpath.value_or(PresentPath::plain)))
        return false;
    if (v->headless || forcedpath)
        settlevsync(*v);
    // Otherwise the first presents time the path (with vsync off) before vsync goes on.
    openlog(*v);
    video = std::move(v);
    return true;
}

void videoclose() {
    if (!video)
        return;
    if (video->logfile)
        std::fflush(video->logfile.get());
    video.reset();
}

bool videoisopen() { return video != nullptr; }

void videopresent(const Surface& frame, const PaletteEntries& palette) {
    if (!video)
        return;
    Video& v = *video;
    v.haveframe = true;
    ++v.frameid;
    if (palette != v.palette) {
        setlut(v, palette);
        ++v.paletteid;
    }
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
    if (!pacing(v)) {
        present(v);
        return;
    }
    const uint64_t now = clock().now();
    const bool fresh = stalled(v, now);
    if (fresh)
        restartgrid(v, now);
    const int64_t j = v.last + 1;
    const uint64_t due = slottime(v, j);
    // Too late for its slot (with vsync: its last vertical blank has gone by): the frame is not
    // presented, so the next one can be on time. It stays the frame on screen for palette changes.
    if (!fresh && (onvblank(v) ? now > due : now >= due + slotus)) {
        v.last = j;
        return;
    }
    presentat(v, j);
}

void videopalette(const PaletteEntries& palette) {
    if (!video)
        return;
    Video& v = *video;
    if (palette == v.palette)
        return;
    if (pacing(v))
        flushplain(v);  // an earlier change whose slot went by without a frame
    const bool waiting = pending(v);
    setlut(v, palette);
    ++v.paletteid;
    if (!v.haveframe || !pacing(v))
        return;  // unpaced: shown with the next frame, or when the screen is read back
    if (!waiting) {
        // Due at the start of the next slot: a flip may still come in this one.
        const uint64_t now = clock().now();
        v.plainpending = true;
        if (stalled(v, now))
            v.plaindue = now + slotus;
        else if (now < slottime(v, v.last + 1))
            v.plaindue = slottime(v, v.last + 1);
        else
            v.plaindue = slottime(v, static_cast<int64_t>((now - v.anchor) * framerate / microseconds) + 1);
    }
}

void videopalettedue(uint64_t due, uint64_t next) {
    if (!video || !pacing(*video) || !video->haveframe)
        return;
    Video& v = *video;
    v.plainpending = false;  // this run's own timing decides
    if (!pending(v)) {
        if (next == 0 && clock().now() < due)
            clock().waituntil(due);  // nothing to show, but the run still takes its time
        return;
    }
    const uint64_t now = clock().now();
    int64_t j = paletteslot(v, now);
    while (slottime(v, j) < due)  // not due in that slot: the first slot by which it is
        ++j;
    if (next != 0 && next <= std::max(slottime(v, j), now))
        return;  // the next change will be due by then: this one is skipped
    presentat(v, j);
}

uint64_t videoclock() { return clock().now(); }

void videoidle() {
    if (!video || !pacing(*video) || !pending(*video))
        return;
    presentat(*video, paletteslot(*video, clock().now()));
}

void setpacing(bool on) {
    forcedpacing = on;
    if (video)
        video->started = false;
}

void setfreerun(bool on) {
    freerun = on;
    if (video) {
        video->started = false;
        if (video->trial == Video::Trial::none)
            settlevsync(*video);
    }
}

void setvsync(bool on) {
    wantvsync = on;
    if (video && video->trial == Video::Trial::none)
        settlevsync(*video);
}
bool vsyncwanted() { return wantvsync; }

PresentPath presentpath() { return video ? video->path : forcedpath.value_or(PresentPath::smooth); }

void forcepresentpath(std::optional<PresentPath> path) {
    forcedpath = path;
    if (!video)
        return;
    video->trial = Video::Trial::none;
    video->warmup = video->probeleft = 0;
    video->probedw = video->probedh = 0;
    if (path)
        usepath(*video, *path);
    settlevsync(*video);
}

void setsmoothscaling(bool on) { forcedsmooth = on; }

void setpathtiming(bool on) { forcedtiming = on; }

void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    if (!video) {
        outputtoframe(Viewport{}, 640, 480, wx, wy, fx, fy);
        return;
    }
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(video->window->sdl, &ww, &wh);
    SDL_GetRendererOutputSize(video->renderer.get(), &ow, &oh);
    windowpointtoframe(ww, wh, ow, oh, video->width, video->height, wx, wy, fx, fy);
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
    // The next frame is drawn at the new size; the game presents one every slot.
}

std::vector<uint32_t> readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    if (!video || !video->haveframe)
        return {};
    render(*video);  // the frame in force at the window's present size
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

void setpresentrecording(bool on) {
    recording = on;
    records.clear();
}

const std::vector<PresentRecord>& presentlog() { return records; }

void setpresentclock(PresentClock* c) {
    testclock = c;
    if (video)
        video->started = false;
}

void setpresenthook(std::function<void()> hook) { presenthook = std::move(hook); }

void setrefreshrate(double hz) {
    simulatedhz = hz;
    if (video)
        video->started = false;
}

} // namespace plat
