// Benchmarks of F12: what the frame loop pays for a screenshot (a copy of the frame on screen and a
// task thread started) against the PNG encoding that runs on that thread; a frame has 16.7 ms.
// The frame is the rider choice of the generated archives (the stand-in ones when they are not built).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gameassets.h"
#include "harness.h"
#include "platform/video/screenshot.h"
#include "platform/video/video.h"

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
        plat::screenshot("Dorvel");
        state.PauseTiming();
        plat::screenshotswait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_screenshot_on_the_frame_thread)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_png_encoding_on_the_task_thread(benchmark::State& state) {
    thegame();
    std::vector<uint8_t> frame;
    plat::PaletteEntries palette{};
    int32_t w = 0, h = 0;
    plat::screenframe(frame, palette, w, h);
    std::string why;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::encodepng(frame, palette, w, h, why));
}
BENCHMARK(BM_png_encoding_on_the_task_thread)->Unit(benchmark::kMillisecond);

// Prints the frame loop's share of a screenshot against the whole encoding, after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            real_[run.benchmark_name()] = run.GetAdjustedRealTime() * unitms(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* ours = "BM_screenshot_on_the_frame_thread/iterations:100";
        const char* theirs = "BM_png_encoding_on_the_task_thread";
        if (real_.count(ours) && real_.count(theirs) && real_[theirs] > 0)
            std::printf("ratio frame loop / encoding = %.3f (%.2f ms of a 16.7 ms frame)\n", real_[ours] / real_[theirs],
                        real_[ours]);
    }

private:
    static double unitms(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        default: return 1e3;
        }
    }
    std::map<std::string, double> real_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
