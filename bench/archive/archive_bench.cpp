// Benchmark: loadpcx of a 640 × 480 picture member into a surface against SDL2_image's PCX loader.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "archive/pcxmember.h"
#include "archive/stuff.h"
#include "common/writers.h"
#include "display/display.h"

namespace {

namespace fs = std::filesystem;

// Times decoding the same PCX bytes through the archive code and through SDL2_image, then prints
// how the two compare. One shared fixture writes a drawn picture into a temporary archive and,
// when the game's own archive can be opened, also keeps its title picture. Both loaders take their
// input from that fixture, so each ratio compares equal data. The fixture must exist before the
// benchmarks run, because its contents decide whether the game pair is registered. A console
// reporter collects the times as the runs finish, and main divides them at the end.
constexpr int32_t width = 640;
constexpr int32_t height = 480;
constexpr const char* gamearchivepath = DORVEL_GAME_ARCHIVE;

// A title-screen-like picture: a sky of flat rows in a vertical gradient, hills drawn with a
// horizontal gradient and a little texture, and a flat ground with stripes.
std::vector<uint8_t> scene() {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y) {
        // Integer arithmetic gives hill 260 to 296: for y = 1 the remainder is 7 and 40 * 7 / 13
        // is 21, so 281.
        const int32_t hill = 260 + static_cast<int32_t>(40 * ((y * 7) % 13) / 13);
        for (int32_t x = 0; x < width; ++x) {
            // Ranges from 220 to at most 279. For x = 100 it is 220 + 14 / 3 + 1 * 3 = 227, so
            // column 100 is sky down to row 226.
            const int32_t ridge = 220 + (x * 37 % 97) / 3 + (x / 64) * 3;
            uint8_t v;
            if (y < ridge)
                v = static_cast<uint8_t>(16 + y / 6);                               // sky
            else if (y < hill + 60)
                v = static_cast<uint8_t>(96 + (x * 96 / width) + ((x ^ y) & 3));   // hills
            else
                v = static_cast<uint8_t>(((x / 80 + y / 24) & 1) ? 200 : 203);      // ground
            pixels[static_cast<size_t>(y * width + x)] = v;
        }
    }
    return pixels;
}

struct Fixture {
    fs::path dir;
    std::vector<uint8_t> member;
    std::unique_ptr<tStuff> archive;
    // A picture of the game's own archive, when it has been built: its title screen.
    std::vector<uint8_t> gamemember;
    std::unique_ptr<tStuff> gamearchive;

    Fixture() {
        writers::pcxpalette pal{};
        // The cast wraps values above 255: entry 52 would be 260 and is stored as 4.
        for (size_t i = 0; i < pal.size(); ++i)
            pal[i] = static_cast<uint8_t>(i * 5);
        member = writers::pcx(width, height, scene(), pal);
        // The process id keeps two benches running at once from sharing, and deleting, one
        // directory.
        dir = fs::temp_directory_path() / ("dorvel-archive-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::vector<uint8_t> bytes = writers::stuff({{"title.pcx", member}});
        const std::string path = (dir / "bench.stf").string();
        plat::writefile(path, bytes.data(), bytes.size());
        archive = tStuff::create(path);

        const std::string game = gamearchivepath;
        if (fs::exists(game)) {
            gamearchive = tStuff::create(game);
            // findfile has to come first: membersize and read then refer to the member it found.
            // Without that member the archive is dropped, so a non-null gamearchive means
            // gamemember is filled.
            if (gamearchive && gamearchive->findfile("title.pcx")) {
                gamemember.resize(static_cast<size_t>(gamearchive->membersize));
                gamearchive->read(gamemember.data(), gamemember.size());
            } else {
                gamearchive.reset();
            }
        }
    }
    ~Fixture() { fs::remove_all(dir); }
};

// Built on the first call, which main makes before running anything, so writing the archive is not
// timed. It is destroyed at exit, which removes the directory.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void loadpcxfrom(benchmark::State& state, tStuff& archive) {
    for (auto _ : state) {
        // A new sprite in each pass puts making and freeing its surface inside the measured time.
        TSprite sprite;
        archive.loadpcx(sprite, "title.pcx", true);
        // Reads the pixel at row 479, column 639, so a picture loaded here has to be at least 640
        // × 480.
        benchmark::DoNotOptimize(sprite.surface->row(height - 1)[width - 1]);
    }
    // Counts decoded pixels, 307200 a pass, rather than the compressed size of the member.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void loadpcx_640x480(benchmark::State& state) { loadpcxfrom(state, *fixture().archive); }
BENCHMARK(loadpcx_640x480);

// The parts of loadpcx: reading and decoding the member, and making the surface it is copied to.
void readpcx_640x480(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // readpcx is given no name, so the member has to be selected again before each decode.
        f.archive->findfile("title.pcx");
        tpcxpicture picture = readpcx(*f.archive);
        uint8_t first = picture.pixels[0];
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(readpcx_640x480);

void createsprite_640x480(benchmark::State& state) {
    for (auto _ : state) {
        TSprite sprite;
        createsprite(sprite, width, height, true);
        benchmark::DoNotOptimize(sprite.surface->row(0)[0]);
    }
}
BENCHMARK(createsprite_640x480);

void sdlimagefrom(benchmark::State& state, const std::vector<uint8_t>& member) {
    for (auto _ : state) {
        // The stream reads the vector's memory in place, and IMG_LoadPCX_RW leaves it open, so
        // both paths below close it.
        SDL_RWops* rw = SDL_RWFromConstMem(member.data(), static_cast<int>(member.size()));
        SDL_Surface* s = IMG_LoadPCX_RW(rw);
        if (!s) {
            // The error text is taken before the stream is closed, and the loop must be left once
            // the run is marked as skipped.
            state.SkipWithError(IMG_GetError());
            SDL_RWclose(rw);
            break;
        }
        benchmark::DoNotOptimize(static_cast<uint8_t*>(s->pixels)[0]);
        SDL_FreeSurface(s);
        SDL_RWclose(rw);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void sdlimage_640x480(benchmark::State& state) { sdlimagefrom(state, fixture().member); }
BENCHMARK(sdlimage_640x480);

// Whether a run ended in an error: Google Benchmark 1.8 replaced the run's error flag with the reason
// it was skipped.
template <typename R>
bool failed(const R& r) {
    // The test works only because r has a template type: a missing field then selects the other
    // branch instead of failing to compile.
    if constexpr (requires { r.skipped; })
        return static_cast<bool>(r.skipped);
    else
        return r.error_occurred;
}

// Prints the usual table, then the ratio of our loader's time to SDL2_image's (the medians when the
// benchmarks are repeated, CPU time beside wall time since the machine may be shared).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (failed(r))
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Iteration || median) {
                // Repetitions and their median share function_name, so they meet in one entry.
                // With repetitions of 4, 5 and 9 the entry ends at 9, then the median 5 replaces
                // it and no later plain run can overwrite it.
                Times& t = times[r.run_name.function_name];
                if (median || !t.median)
                    t = Times{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(), median};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Times {
        double real = 0, cpu = 0;
        bool median = false;
    };
    std::map<std::string, Times> times;
};

} // namespace} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // This pair depends on what the fixture found, so it is registered here at run time, unlike
    // those the BENCHMARK macros add before main.
    if (fixture().gamearchive) {
        benchmark::RegisterBenchmark("loadpcx_game_title",
                                     [](benchmark::State& s) { loadpcxfrom(s, *fixture().gamearchive); });
        benchmark::RegisterBenchmark("sdlimage_game_title",
                                     [](benchmark::State& s) { sdlimagefrom(s, fixture().gamemember); });
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const std::string& oursname, const std::string& theirsname) {
        const auto ours = reporter.times.find(oursname);
        const auto theirs = reporter.times.find(theirsname);
        // A benchmark that was filtered out or failed has no entry, and its pair prints nothing.
        // Times of 2 against 8 print 0.250, which just meets the target; both sides must report in
        // the same time unit.
        if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second.real > 0 &&
            theirs->second.cpu > 0)
            std::printf("ratio loadpcx / IMG_LoadPCX_RW, %s: %.3f wall, %.3f cpu (target <= 0.25)\n", what,
                        ours->second.real / theirs->second.real, ours->second.cpu / theirs->second.cpu);
    };
    ratio("generated scene", "loadpcx_640x480", "sdlimage_640x480");
    ratio("the game's title picture", "loadpcx_game_title", "sdlimage_game_title");
    benchmark::Shutdown();
    return 0;
}
