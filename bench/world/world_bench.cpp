// Benchmarks of the level run: one busy frame of the level run (scenery, track, 15 obstacles of every
// kind, the rider and both bars, composed and presented) against the same frame built with SDL's own
// RLE colour-keyed blits and conversion path; and the CPU time of a paced 600-frame level.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/blit.h"
#include "display/display.h"
#include "display/palette.h"
#include "platform/video/videotesting.h"
#include "platform/video/window.h"
#include "world/gamedata.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"
#include "world/seams.h"

namespace {

// The builders of scenery and track, the display set-up and SDL's surfaces use these sizes;
// benchwindow repeats 640 and 480 as plain numbers, so a change has to be made there too.
constexpr int32_t framew = 640, frameh = 480;

// A sprite-like picture: an ellipse of varied colours on colour 0 (transparent around it).
std::vector<uint8_t> spritepixels(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    // Both radii are less than half the size, so a keyed border stays around the shape. In a 72 by
    // 96 picture ry is 43.2, which leaves rows 0 to 4 and 92 to 95 wholly transparent.
    const double rx = w * 0.49, ry = h * 0.45;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
            // The remainder plus one lies in 1 to 255, so a pixel inside the ellipse cannot take
            // the key colour 0 and punch a hole in the sprite.
            p[static_cast<size_t>(y) * w + x] =
                dx * dx + dy * dy <= 1.0 ? static_cast<uint8_t>(1 + (x * 7 + y * 13 + seed) % 255) : 0;
        }
    return p;
}

std::vector<uint8_t> scenerypixels() {
    std::vector<uint8_t> p(static_cast<size_t>(framew) * frameh);
    // Values stay in 1 to 250, clear of the key colour 0: the scenery is the opaque bottom layer
    // that repaints the whole frame.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(1 + (i * 31 + i / framew * 3) % 250);
    return p;
}

// Solid ground below a ragged, keyed top edge.
std::vector<uint8_t> trackpixels() {
    std::vector<uint8_t> p(static_cast<size_t>(framew) * 120);
    // The keyed edge is 30 to 52 rows deep, depending on the column: 30 at x = 0, 47 at x = 1, 41
    // at x = 2. Such a broken outline gives keyed blits short runs to handle. Ground colours are
    // 40 to 99.
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < framew; ++x)
            p[static_cast<size_t>(y) * framew + x] = y < 30 + (x * 17 % 23) ? 0 : static_cast<uint8_t>(40 + (x + y) % 60);
    return p;
}

// Every picture of the frame, kept as pixels so that both paths build their surfaces from them.
struct picture {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
};

void load(TSprite& s, const picture& p) {
    createsprite(s, p.w, p.h, false);
    // Copied row by row, because the surface's rows may lie further apart than the tightly packed
    // p.w bytes of the source.
    for (int32_t y = 0; y < p.h; ++y)
        std::memcpy(s.surface->row(y), p.pixels.data() + static_cast<size_t>(y) * p.w, static_cast<size_t>(p.w));
}

picture sprite(int32_t w, int32_t h, uint32_t seed) { return {w, h, spritepixels(w, h, seed)}; }

// Sizes like the game's pictures.
struct gamepictures {
    picture scenery{framew, frameh, scenerypixels()};
    picture track{framew, 120, trackpixels()};
    picture rider[6], vrell[2], fan[3], quorbin[5], trash[6], papa[4];
    picture damage{160, 16, std::vector<uint8_t>(160 * 16, 77)};
    picture progress{160, 16, std::vector<uint8_t>(160 * 16, 78)};
    // The seed ranges of the kinds do not overlap (0 to 5, 20 to 25, 40 to 41 and so on), so no
    // two of these pictures share a colour pattern offset.
    gamepictures() {
        for (uint32_t i = 0; i < 6; ++i) {
            rider[i] = sprite(72, 96, i);
            trash[i] = sprite(84, 110, 20 + i);
        }
        for (uint32_t i = 0; i < 2; ++i)
            vrell[i] = sprite(80, 96, 40 + i);
        for (uint32_t i = 0; i < 3; ++i)
            fan[i] = sprite(64, 140, 50 + i);
        for (uint32_t i = 0; i < 5; ++i)
            quorbin[i] = sprite(90, 70, 60 + i);
        for (uint32_t i = 0; i < 4; ++i)
            papa[i] = sprite(40, 40, 70 + i);
    }
};

const gamepictures& pictures() {
    // Built on the first call and kept. Both frame benchmarks call this before their timed loop,
    // so making the pixels is not measured.
    static const gamepictures g;
    return g;
}

void loadslots() {
    const gamepictures& g = pictures();
    load(scenery, g.scenery);
    load(track, g.track);
    for (int i = 0; i < 6; ++i) {
        // Each rider entry gets the same six pictures, so the choice of riderinfo[1] in the
        // benchmarks does not affect what is drawn.
        for (auto& r : riderinfo)
            load(r.images[i], g.rider[i]);
        load(trashimages[i], g.trash[i]);
    }
    for (int i = 0; i < 2; ++i)
        load(vrellimages[i], g.vrell[i]);
    for (int i = 0; i < 3; ++i)
        load(fanimages[i], g.fan[i]);
    for (int i = 0; i < 5; ++i)
        load(quorbinimages[i], g.quorbin[i]);
    for (int i = 0; i < 4; ++i)
        load(papaimages[i], g.papa[i]);
    load(damagebar, g.damage);
    load(progressbar, g.progress);
    // The cast wraps the third component modulo 256: entry 100 gives 300, stored as 44.
    // sdlpalette() builds the same ramp, and the two must stay alike for both paths to show the
    // same colours.
    for (int i = 0; i < 256; ++i)
        savedpalette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    setpalette(savedpalette);
}

plat::Window* benchwindow() {
    // Made once and kept until main stops SDL. The library may call a benchmark function several
    // times while it settles the iteration count, and each call reuses this window.
    static plat::Window* w = [] {
        plat::sdlstart();
        return plat::createwindow("world bench", false, 640, 480);
    }();
    return w;
}

// The busy level: scrolled to 3000 of 10000, 15 obstacles (three of each kind) spread over the
// screen, and the rider last.
constexpr int32_t busyscroll = 3000;
constexpr int32_t busyframe = 6;  // even (the rider shows) and no throwing frame of the trash

struct busyobject {
    int kind;  // 0 vrell, 1 fan, 2 quorbin, 3 trash, 4 pizza
    int32_t sx, y;
};
// Entries near the sides make clipping part of the work: the quorbin at 630 is 90 wide and reaches
// 675, and the trash at 20 is 84 wide and starts at -22.
constexpr busyobject busy[15] = {
    {0, 40, 330},  {1, 90, 310},  {2, 150, 290}, {3, 200, 350}, {4, 250, 200},
    {0, 300, 330}, {1, 350, 310}, {2, 400, 290}, {3, 450, 350}, {4, 500, 180},
    {0, 550, 330}, {1, 600, 310}, {2, 630, 290}, {3, 20, 350},  {4, 120, 160},
};

// Borrowed, like the pointers in flyers: the objects list owns what they point to, so they are
// good only until that list is reset or replaced. Call buildbusylevel() before resetbusylevel().
tPlayer* rider = nullptr;
std::vector<tobj*> flyers;  // the pizzas, put back every frame

void buildbusylevel() {
    // These replacements outlast the benchmark; BM_PacedLevel600 has to restore the defaults
    // before it can have real spawns.
    worldio::keyheld = [](uint8_t) { return false; };
    worldio::random = [](int32_t n) { return n - 1; };  // no spawns: the frame stays the same
    worldio::play = [](const std::string&, int32_t) {};
    level = tLevelInfo{"level1.pcx", "wall.pcx", 10000, 130, nullptr};
    objects = std::make_unique<tobjlist>();
    chosen = riderinfo[1];
    auto p = std::make_unique<tPlayer>(chosen);
    // Taken before the move below empties p.
    rider = p.get();
    objects->add(std::move(p));
    // A repeated call builds new objects, so pointers left from the previous list must go first.
    flyers.clear();
    for (const busyobject& b : busy) {
        const int32_t x = busyscroll + b.sx;
        std::unique_ptr<tobj> o;
        switch (b.kind) {
        case 0: o = std::make_unique<tVrell>(x, b.y); break;
        case 1: o = std::make_unique<tFan>(x, b.y); break;
        case 2: o = std::make_unique<tQuorbin>(x, b.y); break;
        case 3: o = std::make_unique<tTrash>(x, b.y); break;
        // Pizzas are remembered in table order, which resetbusylevel() relies on when it pairs
        // them with the table again.
        default: o = std::make_unique<tPizza>(x, b.y); flyers.push_back(o.get()); break;
        }
        // Adding at the front turns the table round and keeps the rider at the end. The SDL
        // version follows the same order by counting from entry 14 down to 0 and drawing the rider
        // afterwards.
        objects->addfirst(std::move(o));
    }
}

// Puts the world back where the busy frame starts.
void resetbusylevel() {
    scrollx = busyscroll;
    lastspawn = busyscroll;
    framecount = busyframe;
    crashed = finished = false;
    rider->screenx = 200;
    rider->invulnerable = 1000;  // touches cost nothing, so the level never ends
    rider->health = rider->maxhealth;
    // i counts pizzas, not table entries: entries 4, 9 and 14 match flyers 0, 1 and 2, which
    // return to x = 3250, 3500 and 3120.
    size_t i = 0;
    for (const busyobject& b : busy)
        if (b.kind == 4)
            flyers[i++]->x = busyscroll + b.sx;
}

void BM_LevelFrame_Ours(benchmark::State& state) {
    if (!initdisplay(benchwindow(), framew, frameh, 8, 1, false)) {
        state.SkipWithError("no display");
        return;
    }
    loadslots();
    buildbusylevel();
    for (auto _ : state) {
        // The reset is inside the timed loop, but it is a few assignments beside a whole composed
        // frame.
        resetbusylevel();
        levelframe();
    }
    // 15 obstacles and the rider. With fewer, the frame would have had less to draw and its time
    // could not be compared, so the result is turned into an error.
    if (objects->count() != 16)
        state.SkipWithError("the busy frame lost objects");
    objects.reset();
    closedisplay();
}
BENCHMARK(BM_LevelFrame_Ours);

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SDL_Palette* sdlpalette() {
    // One palette shared by all the 8-bit surfaces, so blits between them can copy indices without
    // translating colours. SDL counts references, and the one held here keeps it alive when
    // surfaces are freed.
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

SdlSurface sdlsurface(const picture& p, bool keyed) {
    SdlSurface s(SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 8, SDL_PIXELFORMAT_INDEX8));
    SDL_SetSurfacePalette(s.get(), sdlpalette());
    // SDL pads rows to a multiple of four bytes: a 90-pixel row has a pitch of 92, so one copy of
    // the whole block would skew the picture.
    for (int32_t y = 0; y < p.h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    p.pixels.data() + static_cast<size_t>(y) * p.w, static_cast<size_t>(p.w));
    // Set after the pixels are in place, because SDL encodes the surface at its first blit. The
    // first pass of the timed loop therefore includes the encoding.
    if (keyed) {
        SDL_SetColorKey(s.get(), SDL_TRUE, 0);
        SDL_SetSurfaceRLE(s.get(), 1);
    }
    return s;
}

// The same frame through SDL: 8-bit RLE keyed blits with SDL's clipping, conversion of the frame to
// 32 bits by SDL's blitter, upload, copy and present on a renderer of the same window.
void BM_LevelFrame_SdlRle(benchmark::State& state) {
    // Needs the window that benchwindow() made in an earlier benchmark, so BM_LevelFrame_Ours is
    // registered first. Run alone through a filter, this benchmark finds no window and reports "no
    // renderer".
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; window == nullptr && id < 16; ++id)
        window = SDL_GetWindowFromID(id);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (r == nullptr) {
        state.SkipWithError("no renderer");
        return;
    }
    // Same format as the rgb surface below, so the upload copies pixels without a second
    // conversion.
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, framew, frameh);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    const gamepictures& g = pictures();
    SdlSurface frame = sdlsurface({framew, frameh, std::vector<uint8_t>(framew * frameh, 0)}, false);
    SdlSurface rgb(SDL_CreateRGBSurfaceWithFormat(0, framew, frameh, 32, SDL_PIXELFORMAT_RGB888));
    SdlSurface sc = sdlsurface(g.scenery, false), tr = sdlsurface(g.track, true);
    SdlSurface rid = sdlsurface(g.rider[0], true);
    // Indexed by busyobject::kind, so the order here must match the numbering there.
    SdlSurface kinds[5] = {sdlsurface(g.vrell[0], true), sdlsurface(g.fan[0], true), sdlsurface(g.quorbin[0], true),
                           sdlsurface(g.trash[0], true), sdlsurface(g.papa[0], true)};
    SdlSurface dmg = sdlsurface(g.damage, false), prog = sdlsurface(g.progress, false);
    // SDL ignores the width and height of the target rectangle and writes the clipped result back
    // into it, hence a fresh one for each blit.
    auto blit = [&](SDL_Surface* s, const SDL_Rect* src, int32_t x, int32_t y) {
        SDL_Rect at{x, y, 0, 0};
        SDL_BlitSurface(s, src, frame.get(), &at);
    };
    auto centred = [&](SDL_Surface* s, int32_t x, int32_t y) { blit(s, nullptr, x - s->w / 2, y - s->h / 2); };
    // Scenery moves at half the track's speed. With a scroll of 3000, s is 1500 % 640 = 220 and t
    // is 3000 % 640 = 440, so the scenery copies start at -220 and 420 and together cover the
    // screen.
    const int32_t s = (busyscroll / 2) % framew, t = busyscroll % framew;
    for (auto _ : state) {
        blit(sc.get(), nullptr, -s, 0);
        blit(sc.get(), nullptr, framew - s, 0);
        blit(tr.get(), nullptr, -t, 360);
        blit(tr.get(), nullptr, framew - t, 360);
        // Trash is centred 100 above its table y, so 350 becomes 250.
        for (int i = 14; i >= 0; --i)
            centred(kinds[busy[i].kind].get(), busy[i].sx, busy[i].kind == 3 ? busy[i].y - 100 : busy[i].y);
        centred(rid.get(), 200, 280);
        // Health is full, as after resetbusylevel(). Progress is 3000 of 10000, which is 48 of the
        // bar's 160 pixels; a change to busyscroll changes this width.
        const SDL_Rect health{0, 0, 160, 16}, progress{0, 0, 48, 16};
        blit(dmg.get(), &health, 10, 10);
        blit(prog.get(), &progress, 470, 10);
        SDL_BlitSurface(frame.get(), nullptr, rgb.get(), nullptr);
        SDL_UpdateTexture(tex, nullptr, rgb->pixels, rgb->pitch);
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
    // The texture goes first, since destroying a renderer also frees its textures. The renderer
    // must go as well, because SDL allows one per window and a repeated call creates another.
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
}
BENCHMARK(BM_LevelFrame_SdlRle);

double cpuseconds() {
    timespec ts{};
    // Counts the CPU time of all threads in the process, so the busy share can pass 100 percent if
    // several run at once.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A real level for 600 frames at the paced 60 frames per second: the rider rides on (unhurt, so
// that nothing ends the level), obstacles spawn from the platform's generator. Reports the share of
// one core the game kept busy.
void BM_PacedLevel600(benchmark::State& state) {
    if (!initdisplay(benchwindow(), framew, frameh, 8, 1, false)) {
        state.SkipWithError("no display");
        return;
    }
    loadslots();
    // Comes before the two assignments below, which it would otherwise undo. It drops the fixed
    // random of the busy level, without which no obstacles would spawn.
    worldio::restoredefaults();
    worldio::keyheld = [](uint8_t vk) { return vk == 39; };  // Right held
    worldio::play = [](const std::string&, int32_t) {};
    // Switched off again after the loop, so that other benchmarks run unpaced.
    plat::setpacing(true);
    double busyshare = 0;
    for (auto _ : state) {
        level = tLevelInfo{"level1.pcx", "wall.pcx", 10000, 130, nullptr};
        objects = std::make_unique<tobjlist>();
        chosen = riderinfo[1];
        // Raised before the player is built from chosen, so that the rider starts with it.
        chosen.health = 1000000;
        objects->add(std::make_unique<tPlayer>(chosen));
        scrollx = lastspawn = 0;
        crashed = finished = false;
        // Both clocks start after the level is built, so set-up does not count. 600 paced frames
        // take about 10 s, so 1 s of CPU time would read as 10 percent.
        const double cpu0 = cpuseconds();
        const auto wall0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 600; ++f) {
            ++framecount;
            levelframe();
        }
        const double cpu = cpuseconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        busyshare = cpu / wall;
        state.counters["cpu_s"] = cpu;
        state.counters["wall_s"] = wall;
        state.counters["busy_pct"] = 100.0 * busyshare;
        objects.reset();
    }
    plat::setpacing(false);
    closedisplay();
}
// One iteration is fixed because the CPU time is small beside the wall time, and the library might
// otherwise repeat the ten-second level to gather enough of it.
BENCHMARK(BM_PacedLevel600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the ratio of the frame pair after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Kept by name, so a later run of the same name replaces the earlier figures.
            real_[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* ours = "BM_LevelFrame_Ours";
        const char* theirs = "BM_LevelFrame_SdlRle";
        // Nothing is printed if a filter left one of the pair out or its time is zero. Times are
        // in each run's own unit, so both benchmarks must keep the same one. A ratio below 1 means
        // the game's frame is faster.
        if (real_.count(ours) && real_.count(theirs) && real_[theirs] > 0 && cpu_[theirs] > 0)
            std::printf("ratio %s / %s = %.3f (real time), %.3f (CPU time)\n", ours, theirs,
                        real_[ours] / real_[theirs], cpu_[ours] / cpu_[theirs]);
    }

private:
    std::map<std::string, double> real_, cpu_;
};

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment, so another driver can be chosen from
    // outside. Must be set before benchwindow() starts SDL.
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // presentation is measured headless
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Last, because the window from benchwindow() is kept across all the benchmarks.
    plat::sdlstop();
    return 0;
}
