// Benchmarks of the display engine against SDL doing the same work: a keyed sprite blit, a whole
// composed game frame, and presenting an 8-bit frame. Prints each pair's ratio (ours / SDL's). On a
// real display, also the presentation paths' cost and the spread of a paced level's presents.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "display/blit.h"
#include "display/display.h"
#include "display/palette.h"
#include "platform/video/colours.h"
#include "platform/video/scaler.h"
#include "platform/video/videotesting.h"
#include "platform/video/window.h"

namespace {

constexpr int32_t framew = 640, frameh = 480;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A sprite-like picture: an ellipse of varied colours on colour 0 (about 40 % of the pixels).
std::vector<uint8_t> spritepixels(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    const double rx = w * 0.49, ry = h * 0.40;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
            p[static_cast<size_t>(y) * w + x] =
                dx * dx + dy * dy <= 1.0 ? static_cast<uint8_t>(1 + (x * 7 + y * 13 + seed) % 255) : 0;
        }
    return p;
}

// Opaque scenery-like pixels.
std::vector<uint8_t> scenerypixels(int32_t w, int32_t h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(1 + (i * 31 + i / 640 * 3) % 250);
    return p;
}

// A track strip: solid ground below a ragged keyed top edge.
std::vector<uint8_t> trackpixels(int32_t w, int32_t h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p[static_cast<size_t>(y) * w + x] = y < 30 + (x * 17 % 23) ? 0 : static_cast<uint8_t>(40 + (x + y) % 60);
    return p;
}

TSprite oursprite(int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
    TSprite s;
    createsprite(s, w, h, true);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(s.surface->row(y), pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    return s;
}

SDL_Palette* sharedpalette() {
    static SDL_Palette* p = [] {
        SDL_Palette* pal = SDL_AllocPalette(256);
        SDL_Color c[256];
        for (int i = 0; i < 256; ++i)
            c[i] = {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 3), 255};
        SDL_SetPaletteColors(pal, c, 0, 256);
        return pal;
    }();
    return p;
}

// An 8-bit SDL surface holding the pixels; with `keyed`, colour 0 is its key and it is RLE-encoded.
SdlSurface sdlsprite(int32_t w, int32_t h, const std::vector<uint8_t>& pixels, bool keyed) {
    SdlSurface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8));
    SDL_SetSurfacePalette(s.get(), sharedpalette());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    if (keyed) {
        SDL_SetColorKey(s.get(), SDL_TRUE, 0);
        SDL_SetSurfaceRLE(s.get(), 1);
    }
    return s;
}

// --- Keyed blit of one 100 × 100 sprite.

void BM_KeyedBlit_Ours(benchmark::State& state) {
    TSprite dest;
    createsprite(dest, framew, frameh, true);
    clearsprite(dest, 5);
    TSprite sprite = oursprite(100, 100, spritepixels(100, 100, 1));
    for (auto _ : state) {
        drawsprite(dest, 270, 190, sprite, false, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedBlit_Ours);

void BM_KeyedBlit_SdlRle(benchmark::State& state) {
    SdlSurface dest = sdlsprite(framew, frameh, std::vector<uint8_t>(framew * frameh, 5), false);
    SdlSurface sprite = sdlsprite(100, 100, spritepixels(100, 100, 1), true);
    SDL_Rect at{270, 190, 0, 0};
    SDL_BlitSurface(sprite.get(), nullptr, dest.get(), &at);  // the RLE encoding is made on first use
    for (auto _ : state) {
        at = {270, 190, 0, 0};
        SDL_BlitSurface(sprite.get(), nullptr, dest.get(), &at);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedBlit_SdlRle);

// --- A composed game frame: scenery twice, a keyed track strip twice, ten keyed sprites (some
// clipped at the edges), two partial bar copies.

struct SpritePlace {
    int32_t x, y;  // centre
};
constexpr SpritePlace places[10] = {{-20, 300}, {80, 330}, {200, 310}, {320, 340}, {440, 300},
                                    {560, 320}, {650, 330}, {300, -30}, {400, 500}, {150, 120}};

void BM_Frame_Ours(benchmark::State& state) {
    TSprite dest;
    createsprite(dest, framew, frameh, true);
    TSprite scenery = oursprite(framew, frameh, scenerypixels(framew, frameh));
    TSprite track = oursprite(framew, 120, trackpixels(framew, 120));
    std::vector<TSprite> sprites;
    for (uint32_t i = 0; i < 10; ++i)
        sprites.push_back(oursprite(96 + 2 * i, 100 - i, spritepixels(96 + 2 * i, 100 - i, i)));
    TSprite bar = oursprite(160, 16, std::vector<uint8_t>(160 * 16, 77));
    int32_t d = 0;
    for (auto _ : state) {
        d = (d + 7) % framew;
        drawsprite(dest, -d, 0, scenery, false, 0);
        drawsprite(dest, framew - d, 0, scenery, false, 0);
        drawsprite(dest, -d, 360, track, false, 1);
        drawsprite(dest, framew - d, 360, track, false, 1);
        for (size_t i = 0; i < 10; ++i)
            drawsprite(dest, places[i].x, places[i].y, sprites[i], true, 1);
        drawspritepart(dest, 10, 10, bar, plat::Rect{0, 0, 120, 16}, false, 0);
        drawspritepart(dest, 470, 10, bar, plat::Rect{0, 0, 75, 16}, false, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame_Ours);

void BM_Frame_SdlRle(benchmark::State& state) {
    SdlSurface dest = sdlsprite(framew, frameh, std::vector<uint8_t>(framew * frameh, 0), false);
    SdlSurface scenery = sdlsprite(framew, frameh, scenerypixels(framew, frameh), false);
    SdlSurface track = sdlsprite(framew, 120, trackpixels(framew, 120), true);
    std::vector<SdlSurface> sprites;
    for (uint32_t i = 0; i < 10; ++i)
        sprites.push_back(sdlsprite(96 + 2 * i, 100 - i, spritepixels(96 + 2 * i, 100 - i, i), true));
    SdlSurface bar = sdlsprite(160, 16, std::vector<uint8_t>(160 * 16, 77), false);
    auto blit = [&](SDL_Surface* s, const SDL_Rect* src, int32_t x, int32_t y) {
        SDL_Rect at{x, y, 0, 0};
        SDL_BlitSurface(s, src, dest.get(), &at);
    };
    int32_t d = 0;
    for (auto _ : state) {
        d = (d + 7) % framew;
        blit(scenery.get(), nullptr, -d, 0);
        blit(scenery.get(), nullptr, framew - d, 0);
        blit(track.get(), nullptr, -d, 360);
        blit(track.get(), nullptr, framew - d, 360);
        for (size_t i = 0; i < 10; ++i)
            blit(sprites[i].get(), nullptr, places[i].x - sprites[i]->w / 2, places[i].y - sprites[i]->h / 2);
        const SDL_Rect health{0, 0, 120, 16}, progress{0, 0, 75, 16};
        blit(bar.get(), &health, 10, 10);
        blit(bar.get(), &progress, 470, 10);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame_SdlRle);

// --- Presenting an 8-bit frame: palette conversion, upload, present. Both paths alternate between
// two different frames so no work can be skipped, and both draw into the same 640 × 480 window.

plat::Window* benchwindow() {
    static plat::Window* w = [] {
        plat::sdlstart();
        return plat::createwindow("display bench", false, 640, 480);
    }();
    return w;
}

tpalette benchpalette() {
    tpalette p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    return p;
}

void BM_Present_Ours(benchmark::State& state) {
    if (!initdisplay(benchwindow(), framew, frameh, 8, 1, false)) {
        state.SkipWithError("no display");
        return;
    }
    setpalette(benchpalette());
    const auto a = scenerypixels(framew, frameh), b = spritepixels(framew, frameh, 3);
    for (int32_t y = 0; y < frameh; ++y)
        std::memcpy(backbuffer.surface->row(y), (y % 2 ? a : b).data() + static_cast<size_t>(y) * framew, framew);
    flip();
    // Windowed, the drawing surface is the shown one: change it every frame.
    uint8_t tick = 0;
    for (auto _ : state) {
        ++tick;
        std::memset(backbuffer.surface->row(tick % frameh), tick, framew);
        flip();
    }
    closedisplay();
}
BENCHMARK(BM_Present_Ours);

void BM_Present_Sdl(benchmark::State& state) {
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; window == nullptr && id < 16; ++id)
        window = SDL_GetWindowFromID(id);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (r == nullptr) {
        state.SkipWithError("no renderer");
        return;
    }
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, framew, frameh);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SdlSurface frame = sdlsprite(framew, frameh, scenerypixels(framew, frameh), false);
    SdlSurface rgb(SDL_CreateRGBSurfaceWithFormat(0, framew, frameh, 32, SDL_PIXELFORMAT_RGB888));
    uint8_t tick = 0;
    for (auto _ : state) {
        ++tick;
        std::memset(static_cast<uint8_t*>(frame->pixels) + (tick % frameh) * frame->pitch, tick, framew);
        SDL_BlitSurface(frame.get(), nullptr, rgb.get(), nullptr);
        SDL_UpdateTexture(tex, nullptr, rgb->pixels, rgb->pitch);
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
}
BENCHMARK(BM_Present_Sdl);

// --- On a real display (SDL_VIDEODRIVER=x11 and a DISPLAY): the cost of each presentation path at
// the screen's size, full screen, and the spread of intervals between presents of a paced level.

double cpuseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The real clock without the waits: every present goes out as soon as the frame is ready.
class NoWaitClock final : public plat::PresentClock {
public:
    uint64_t now() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void waituntil(uint64_t) override {}
};

plat::Window* fullwindow() {
    static plat::Window* w = [] {
        plat::sdlstart();
        return plat::createwindow("display bench", true, 640, 480);
    }();
    return w;
}

// A scrolling level-like frame: scenery and a keyed track twice, ten keyed sprites, two bars.
struct LevelFrame {
    TSprite scenery, track, bar;
    std::vector<TSprite> sprites;
    int32_t d = 0;
    LevelFrame() {
        scenery = oursprite(framew, frameh, scenerypixels(framew, frameh));
        track = oursprite(framew, 120, trackpixels(framew, 120));
        for (uint32_t i = 0; i < 10; ++i)
            sprites.push_back(oursprite(96 + 2 * i, 100 - i, spritepixels(96 + 2 * i, 100 - i, i)));
        bar = oursprite(160, 16, std::vector<uint8_t>(160 * 16, 77));
    }
    void draw() {
        d = (d + 7) % framew;
        drawsprite(backbuffer, -d, 0, scenery, false, 0);
        drawsprite(backbuffer, framew - d, 0, scenery, false, 0);
        drawsprite(backbuffer, -d, 360, track, false, 1);
        drawsprite(backbuffer, framew - d, 360, track, false, 1);
        for (size_t i = 0; i < 10; ++i)
            drawsprite(backbuffer, places[i].x + d % 40, places[i].y, sprites[i], true, 1);
        drawspritepart(backbuffer, 10, 10, bar, plat::Rect{0, 0, 120, 16}, false, 0);
        drawspritepart(backbuffer, 470, 10, bar, plat::Rect{0, 0, 75, 16}, false, 0);
    }
};

// Our scaling of an 8-bit frame, palette lookup included, into a 32-bit picture of outw × outh: what
// the window-surface path does every frame, with even pixels (the default look) or the pixel mode's
// nearest stretch.
void scaleframes(benchmark::State& state, plat::video::Sampling sampling) {
    const auto outw = static_cast<int32_t>(state.range(0)), outh = static_cast<int32_t>(state.range(1));
    const std::vector<uint8_t> frame = scenerypixels(framew, frameh);
    plat::video::ColourTable colours;
    colours.set(benchpalette());
    plat::video::Scaler scaler;
    scaler.setup(framew, frameh, outw, outh, sampling);
    std::vector<uint32_t> out(static_cast<size_t>(outw) * outh);
    for (auto _ : state) {
        scaler.scale(frame.data(), framew, colours, out.data(), static_cast<size_t>(outw) * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(outw) + "x" + std::to_string(outh));
}

void BM_Scale_Even(benchmark::State& state) { scaleframes(state, plat::video::Sampling::even); }

// SDL's own CPU stretch of the same sizes, nearest neighbour, from a frame already in 32-bit colour:
// the anchor leaves out the palette lookup that ours includes.
void BM_Scale_SdlNearest(benchmark::State& state) {
    const auto outw = static_cast<int32_t>(state.range(0)), outh = static_cast<int32_t>(state.range(1));
    SdlSurface src(SDL_CreateRGBSurfaceWithFormat(0, framew, frameh, 32, SDL_PIXELFORMAT_RGB888));
    SdlSurface dst(SDL_CreateRGBSurfaceWithFormat(0, outw, outh, 32, SDL_PIXELFORMAT_RGB888));
    const std::vector<uint8_t> frame = scenerypixels(framew, frameh);
    plat::video::ColourTable colours;
    colours.set(benchpalette());
    for (int32_t y = 0; y < frameh; ++y)
        colours.convertrow(frame.data() + static_cast<size_t>(y) * framew,
                           reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(src->pixels) + static_cast<size_t>(y) * src->pitch), framew);
    for (auto _ : state) {
        SDL_SoftStretch(src.get(), nullptr, dst.get(), nullptr);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(outw) + "x" + std::to_string(outh));
}

void BM_Scale_Nearest(benchmark::State& state) { scaleframes(state, plat::video::Sampling::nearest); }

BENCHMARK(BM_Scale_Even)->Args({1440, 1080})->Args({1280, 960})->Args({1920, 1440})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_SdlNearest)->Args({1440, 1080})->Args({1280, 960})->Args({1920, 1440})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_Nearest)->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

void BM_PresentPath(benchmark::State& state, plat::PresentPath path) {
    if (!initdisplay(fullwindow(), framew, frameh, 8, 1, true)) {
        state.SkipWithError("no display");
        return;
    }
    NoWaitClock clock;
    plat::setpresentclock(&clock);
    plat::forcepresentpath(path);
    setpalette(benchpalette());
    LevelFrame level;
    for (int i = 0; i < 5; ++i) {  // settle: the window reaches full screen, shaders are built
        level.draw();
        flip();
    }
    const double cpu0 = cpuseconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        level.draw();
        flip();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["presents_per_s"] = static_cast<double>(state.iterations()) / wall;
    state.counters["cpu_pct"] = 100.0 * (cpuseconds() - cpu0) / wall;
    int32_t w = 0, h = 0;
    plat::readscreen(w, h);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
    plat::forcepresentpath(std::nullopt);
    plat::setpresentclock(nullptr);
    closedisplay();
}

// 600 frames of the level-like frame at the paced 60 a second, the path chosen by cost as the game
// does (or a given one). Reports the intervals between presents (median and 99th percentile), the game frames and
// presents per second, and the share of one core the process kept busy.
void BM_PacedLevelFrames600(benchmark::State& state, std::optional<plat::PresentPath> path) {
    if (!initdisplay(fullwindow(), framew, frameh, 8, 1, true)) {
        state.SkipWithError("no display");
        return;
    }
    plat::forcepresentpath(path);
    setpalette(benchpalette());
    LevelFrame level;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {  // the path is timed and chosen during the first presents
            level.draw();
            flip();
        }
        plat::setpresentrecording(true);
        const double cpu0 = cpuseconds();
        const auto wall0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 600; ++f) {
            level.draw();
            flip();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const auto& log = plat::presentlog();
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < log.size(); ++i)
            gaps.push_back(log[i].us - log[i - 1].us);
        std::sort(gaps.begin(), gaps.end());
        auto pct = [&](double q) {
            return gaps.empty() ? 0.0 : static_cast<double>(gaps[std::min(gaps.size() - 1, static_cast<size_t>(q * gaps.size()))]) / 1000.0;
        };
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["max_ms"] = pct(1.0);
        state.counters["game_fps"] = 600.0 / wall;
        state.counters["presents_per_s"] = static_cast<double>(log.size()) / wall;
        state.counters["cpu_pct"] = 100.0 * (cpuseconds() - cpu0) / wall;
        state.SetLabel(plat::presentpath() == plat::PresentPath::smooth ? "smooth"
                       : plat::presentpath() == plat::PresentPath::plain ? "plain" : "surface");
        plat::setpresentrecording(false);
    }
    plat::forcepresentpath(std::nullopt);
    closedisplay();
}

void registerrealdisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::string(driver) == "dummy")
        return;
    benchmark::RegisterBenchmark("BM_PresentPath/smooth", BM_PresentPath, plat::PresentPath::smooth)->MinTime(3.0)->UseRealTime();
    benchmark::RegisterBenchmark("BM_PresentPath/plain", BM_PresentPath, plat::PresentPath::plain)->MinTime(3.0)->UseRealTime();
    benchmark::RegisterBenchmark("BM_PresentPath/surface", BM_PresentPath, plat::PresentPath::surface)->MinTime(3.0)->UseRealTime();
    const std::pair<const char*, std::optional<plat::PresentPath>> paced[] = {
        {"BM_PacedLevelFrames600/chosen", std::nullopt},
        {"BM_PacedLevelFrames600/smooth", plat::PresentPath::smooth},
        {"BM_PacedLevelFrames600/plain", plat::PresentPath::plain},
        {"BM_PacedLevelFrames600/surface", plat::PresentPath::surface},
    };
    for (const auto& [name, path] : paced)
        benchmark::RegisterBenchmark(name, BM_PacedLevelFrames600, path)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Prints the ratio of each pair after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the medians stand for each benchmark.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (!median && medians_.count(name))
                continue;
            if (median)
                medians_.insert(name);
            real_[name] = run.GetAdjustedRealTime();
            cpu_[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_KeyedBlit_Ours", "BM_KeyedBlit_SdlRle"},
            {"BM_Frame_Ours", "BM_Frame_SdlRle"},
            {"BM_Present_Ours", "BM_Present_Sdl"},
            {"BM_Scale_Even/1440/1080", "BM_Scale_SdlNearest/1440/1080"},
            {"BM_Scale_Even/1280/960", "BM_Scale_SdlNearest/1280/960"},
            {"BM_Scale_Even/1920/1440", "BM_Scale_SdlNearest/1920/1440"},
            {"BM_Scale_Nearest/1440/1080", "BM_Scale_SdlNearest/1440/1080"},
        };
        for (auto [ours, theirs] : pairs)
            if (real_.count(ours) && real_.count(theirs) && real_[theirs] > 0 && cpu_[theirs] > 0)
                std::printf("ratio %-18s / %-20s = %.3f (real time), %.3f (CPU time)\n", ours, theirs,
                            real_[ours] / real_[theirs], cpu_[ours] / cpu_[theirs]);
    }

private:
    std::map<std::string, double> real_, cpu_;
    std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
    // Presentation is measured headless, without pacing, unless a video driver is named: then the
    // paths and the paced frames are measured on that display too.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    registerrealdisplay();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::sdlstop();
    return 0;
}
