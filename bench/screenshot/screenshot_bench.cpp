// Benchmarks of F12: what the frame loop pays for a screenshot (a copy of the frame on screen and a
// task thread started) against the PNG encoding that runs on that thread; a frame has 16.7 ms.
// The frame is the rider choice of the generated archives (the stand-in ones when they are not built).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gameassets.h"
#include "harness.h"
#include "platform/screenshot.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

struct game {
    harness::Harness h;
    game() {
        setenv("XDG_PICTURES_DIR", (fs::path(h.dir()) / "pictures").c_str(), 1);
        const fs::path built = GAME_DIR;
        if (fs::exists(built / "Dorvel.stf")) {
            fs::copy_file(built / "Dorvel.stf", fs::path(h.dir()) / "Dorvel.stf");
            if (fs::exists(built / "Extras.stf"))
                fs::copy_file(built / "Extras.stf", fs::path(h.dir()) / "Extras.stf");
        } else {
            h.writemain(harness::mainmembers());
        }
        h.tochoice();
        h.move(300, 220);
        h.runframes(2);
    }
};

game& thegame() {
    static game g;
    return g;
}

void BM_screenshot_on_the_frame_thread(benchmark::State& state) {
    thegame();
    for (auto _ : state) {
        plat::screenshot();
        state.PauseTiming();
        plat::screenshotswait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_screenshot_on_the_frame_thread)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_png_encoding_on_the_task_thread(benchmark::State& state) {
    thegame();
    const std::vector<uint32_t> frame = plat::lastframe();
    std::FILE* f = std::fopen("/dev/null", "wb");
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::writepng(f, frame, 640, 480));
    std::fclose(f);
}
BENCHMARK(BM_png_encoding_on_the_task_thread)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
