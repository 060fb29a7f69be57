// Benchmarks of the shell: loading every game picture from the main archive (against SDL_image
// decoding one full-screen PCX), and the time from process start to the first presented frame.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "archive/stuff.h"
#include "gameassets.h"
#include "world/gamedata.h"

namespace fs = std::filesystem;

namespace {

// A folder holding "Dorvel.stf": the generated game archive when it exists (DORVEL_GAME_DIR names
// another build's game folder), else a stand-in with every member the game loads.
const fs::path& gamefolder() {
    static const fs::path folder = [] {
        const char* other = std::getenv("DORVEL_GAME_DIR");
        const fs::path generated = other != nullptr ? other : GAME_DIR;
        if (fs::exists(generated / "Dorvel.stf"))
            return generated;
        fs::path tmp = fs::temp_directory_path() / "dorvel-bench-game";
        fs::create_directories(tmp);
        harness::writearchive((tmp / "Dorvel.stf").string(), harness::mainmembers());
        return tmp;
    }();
    return folder;
}

void openarchive() {
    if (!stuff) {
        stuff = tStuff::create((gamefolder() / "Dorvel.stf").string());
        if (!stuff)
            throw std::runtime_error("no archive");
    }
}

void BM_loadassets(benchmark::State& state) {
    openarchive();
    for (auto _ : state) {
        loadassets();
        benchmark::DoNotOptimize(cursor.surface.get());
    }
    state.SetLabel(gamefolder().string());
}
BENCHMARK(BM_loadassets)->Unit(benchmark::kMillisecond);

// Anchor: SDL_image decodes the full-screen "chback.pcx" from memory.
void BM_sdlimage_pcx640x480(benchmark::State& state) {
    openarchive();
    if (!stuff->findfile("chback.pcx")) {
        state.SkipWithError("no chback.pcx");
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(stuff->membersize));
    stuff->seekmember(0);
    stuff->read(bytes.data(), bytes.size());
    for (auto _ : state) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        SDL_Surface* s = IMG_LoadPCX_RW(rw);
        SDL_RWclose(rw);
        if (s == nullptr) {
            state.SkipWithError("SDL_image refused the picture");
            return;
        }
        benchmark::DoNotOptimize(s->pixels);
        SDL_FreeSurface(s);
    }
}
BENCHMARK(BM_sdlimage_pcx640x480)->Unit(benchmark::kMillisecond);

// From fork to a mark written by the game's own start-up in the new process: 'f' when the first
// picture starts to show, 'i' when the intro picture has faded in.
void startup(benchmark::State& state, char mark) {
    const std::string folder = gamefolder().string();
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execl(FIRSTFRAME_EXE, FIRSTFRAME_EXE, folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        bool seen = false;
        while (!seen && read(fds[0], &c, 1) == 1)
            seen = c == mark;
        const auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!seen) {
            state.SkipWithError("the game never got there");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_processstart_to_firstpicture(benchmark::State& state) { startup(state, 'f'); }
BENCHMARK(BM_processstart_to_firstpicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_processstart_to_intro(benchmark::State& state) { startup(state, 'i'); }
BENCHMARK(BM_processstart_to_intro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
