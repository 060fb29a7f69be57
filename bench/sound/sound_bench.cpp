// Cost of an effect played from the cache and of one loaded from the archive, and the time from loading
// a MIDI track to its first sound at the device.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "archive/stuff.h"
#include "common/writers.h"
#include "platform/audio/audio.h"
#include "platform/audio/limiter.h"
#include "platform/audio/midi.h"
#include "sound/sound.h"

namespace {

using Clock = std::chrono::steady_clock;

// A scratch folder holding an archive with a half-second effect; the device writes its mix to nothing.
struct Setup {
    Setup() {
        dir = std::filesystem::temp_directory_path() / ("dorvel-sound-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<uint8_t> samples(22050);  // 0.5 s of 16-bit mono at 22 050 Hz
        for (size_t i = 0; i < samples.size(); i += 2)
            samples[i + 1] = static_cast<uint8_t>((i / 50) % 2 ? 0x20 : 0xe0);
        const auto bytes = writers::stuff({{"pad.bin", std::vector<uint8_t>(100000, 1)},
                                           {"effect.wav", writers::wave(1, 22050, 16, samples)}});
        std::ofstream((dir / "bench.stf").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stuff = tStuff::create((dir / "bench.stf").string());
        soundok = initsound(0);
        sounds = std::make_unique<tsoundlist>();
    }
    ~Setup() {
        sounds.reset();
        closesound();
        stuff.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_PlaysoundCacheHit(benchmark::State& state) {
    setup();
    if (!soundok) {
        state.SkipWithError("no audio device");
        return;
    }
    sounds = std::make_unique<tsoundlist>();
    sounds->playsound("effect.wav", 0);
    for (auto _ : state) {
        state.PauseTiming();
        sounds->head->buffer->stop();  // a hit needs the cached copy to be silent
        state.ResumeTiming();
        sounds->playsound("effect.wav", 1000);
    }
    if (sounds->count() != 1)
        state.SkipWithError("the effect was loaded again");
}
BENCHMARK(BM_PlaysoundCacheHit);

// The limiter on the final mix, for one mixed block of 1024 frames (23 ms of sound) whose sum passes
// full scale, so it limits all the way. "realtime_share" is the part of the block's own duration
// the work takes: the mixing thread's budget that the limiter uses.
void BM_LimiterBlock(benchmark::State& state) {
    constexpr int frames = 1024;
    std::vector<int32_t> in(2 * frames);
    for (int f = 0; f < frames; ++f)
        in[2 * f] = in[2 * f + 1] = static_cast<int32_t>(45000 * std::sin(f * 0.0627));
    std::vector<int16_t> out(2 * frames);
    plat::Limiter limiter;
    for (auto _ : state) {
        limiter.run(in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime_share"] = benchmark::Counter(static_cast<double>(frames) / plat::devicerate,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_LimiterBlock);

void BM_PlaysoundMissLoadsHalfASecond(benchmark::State& state) {
    setup();
    if (!soundok) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        sounds = std::make_unique<tsoundlist>();
        state.ResumeTiming();
        sounds->playsound("effect.wav", 1000);
    }
    sounds = std::make_unique<tsoundlist>();
}
BENCHMARK(BM_PlaysoundMissLoadsHalfASecond);

// ---- music ------------------------------------------------------------------------------------------

std::vector<uint8_t> tune() {
    // Format 0, 480 ticks a beat, piano chords for eight beats.
    std::vector<uint8_t> t{0x00, 0xc0, 0x00};
    for (int beat = 0; beat < 8; ++beat) {
        for (uint8_t n : {60, 64, 67})
            t.insert(t.end(), {0x00, 0x90, static_cast<uint8_t>(n + beat % 3), 100});
        t.insert(t.end(), {0x83, 0x60, 0x80, static_cast<uint8_t>(60 + beat % 3), 0});
        for (uint8_t n : {64, 67})
            t.insert(t.end(), {0x00, 0x80, static_cast<uint8_t>(n + beat % 3), 0});
    }
    t.insert(t.end(), {0x00, 0xff, 0x2f, 0x00});
    std::vector<uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k', 0, 0,
                           static_cast<uint8_t>(t.size() >> 8), static_cast<uint8_t>(t.size())};
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

std::atomic<bool> heard{false};
std::atomic<int64_t> heardat{0};

void SDLCALL listen(void*, Uint8* stream, int len) {
    if (heard.load())
        return;
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        if (s[i] > 64 || s[i] < -64) {
            heardat.store(Clock::now().time_since_epoch().count());
            heard.store(true);
            return;
        }
    }
}

std::string tunefile() {
    const auto path = (setup().dir / "tune.mid").string();
    const auto bytes = tune();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void nonotify() {}

// From the player's open (where SDL_mixer loads the track and the soundfont) to the first
// non-silent block leaving the mixer.
void BM_MusicLoadToFirstSound(benchmark::State& state) {
    const std::string path = tunefile();
    plat::MediaPlayer player(nonotify);
    // The device stays open, as it is at start-up once the effects have opened it.
    if (!plat::openaudio()) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) {
        heard = false;
        const auto start = Clock::now();
        std::string error;
        if (!player.open(path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Mix_SetPostMix(listen, nullptr);
        player.play();
        while (!heard.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto first = Clock::time_point(Clock::duration(heardat.load()));
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        player.close();
    }
    plat::closeaudio();
}
BENCHMARK(BM_MusicLoadToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// SDL_mixer's load of the track alone, for comparison with the player's whole path.
void BM_MixLoadMUS(benchmark::State& state) {
    const std::string path = tunefile();
    if (!plat::openaudio()) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) {
        Mix_Music* m = Mix_LoadMUSType_RW(SDL_RWFromFile(path.c_str(), "rb"), MUS_MID, 1);
        if (m == nullptr) {
            state.SkipWithError(Mix_GetError());
            break;
        }
        Mix_FreeMusic(m);
    }
    plat::closeaudio();
}
BENCHMARK(BM_MixLoadMUS)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
